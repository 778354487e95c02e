#pragma once
// "Edit Report Item": the place, kind, data register and format of one
// report item, with a preview of what it prints; "Advanced..." opens the
// reference, print condition and alternate format. OK is refused while the
// place is taken or off the page, or a format does not suit the item.
#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "reports/DataItemChoice.h"
#include "reports/ReportEditRules.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace ferrolyn {

class CReportParamBrowseDlg;
class Dictionary;

// What the item dialogs edit; line and column from 1.
struct ReportItemFields {
    int line = 1;
    int column = 1;
    std::string caption;
    int kind = kReportText;  // 0-2: an indexed value shows as 0
    uint32_t registerId = 0;
    const ColumnInfo* column_ = nullptr;
    std::string format;
    std::string alternateFormat;
    uint32_t reference = 0;
    const ColumnInfo* referenceInfo = nullptr;
    int printCondition = 0;
    bool offsetFlag = false;
};

class CReportItemAdvancedDlg : public wxDialog {
public:
    CReportItemAdvancedDlg(wxWindow* parent, const DataItemChoice& choice, const Dictionary& dictionary,
                           const ReportItemFields& fields);

    // OK's work: false (with the message shown) keeps the dialog open.
    bool Accept();
    // "Change": the reference register through the data-item dialog.
    void ChangeReference();
    const ReportItemFields& Fields() const { return fields_; }

    wxTextCtrl* FormatCtrl() const { return format_; }
    wxTextCtrl* ReferenceCtrl() const { return referenceName_; }
    wxChoice* ConditionCtrl() const { return condition_; }
    wxCheckBox* OffsetBox() const { return offset_; }

    std::function<int(CReportParamBrowseDlg&)> runBrowseDialog;

private:
    void ShowReference();

    const DataItemChoice& choice_;
    const Dictionary& dictionary_;
    ReportItemFields fields_;
    wxTextCtrl* format_ = nullptr;
    wxTextCtrl* referenceName_ = nullptr;
    wxChoice* condition_ = nullptr;
    wxCheckBox* offset_ = nullptr;
};

class CReportItemDlg : public wxDialog {
public:
    // self: the edited item, which its own place never overlaps.
    CReportItemDlg(wxWindow* parent, const DataItemChoice& choice, const Dictionary& dictionary,
                   const ReportLayout& layout, const CacheItem* self, const ReportItemFields& fields);

    // The dialog's buttons, also called by tests.
    bool Accept();
    void ChooseKind(int kind);
    void ChangeRegister();
    void Advanced();

    const ReportItemFields& Fields() const { return fields_; }
    const ItemPreview& Preview() const { return preview_; }

    wxTextCtrl* CaptionCtrl() const { return caption_; }
    wxTextCtrl* FormatCtrl() const { return format_; }
    wxTextCtrl* RegisterCtrl() const { return registerName_; }
    wxTextCtrl* LineCtrl() const { return line_; }
    wxTextCtrl* ColumnCtrl() const { return column_; }
    wxChoice* KindCtrl() const { return kind_; }

    std::function<int(CReportParamBrowseDlg&)> runBrowseDialog;
    std::function<int(CReportItemAdvancedDlg&)> runAdvancedDialog;

private:
    void EnableForKind();
    void Fill();
    bool ReadPlace(int& line, int& column);

    const DataItemChoice& choice_;
    const Dictionary& dictionary_;
    const ReportLayout& layout_;
    const CacheItem* self_;
    ReportItemFields fields_;
    ItemPreview preview_;
    wxTextCtrl* caption_ = nullptr;
    wxTextCtrl* format_ = nullptr;
    wxTextCtrl* registerName_ = nullptr;
    wxTextCtrl* line_ = nullptr;
    wxTextCtrl* column_ = nullptr;
    wxChoice* kind_ = nullptr;
    wxButton* change_ = nullptr;
    wxButton* advanced_ = nullptr;
};

}  // namespace ferrolyn
