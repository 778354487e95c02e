#pragma once
// "Report Options": the title, page size, pages, closing form feed and
// character set of a report. OK is refused while a field is not a count or
// an item would fall off the new pages.
#include <wx/dialog.h>

#include <string>

#include "reports/ReportLayout.h"

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

namespace ferrolyn {

class CReportOptionsDlg : public wxDialog {
public:
    // The layout's current options are shown; its items are checked on OK.
    CReportOptionsDlg(wxWindow* parent, const ReportLayout& layout);

    // The chosen options, valid after OK.
    std::string Title() const { return title_; }
    ReportSize PageSize() const { return pageSize_; }
    int Pages() const { return pages_; }
    bool FormFeed() const { return formFeed_; }
    int CharacterSet() const { return characterSet_; }
    // 0 default, 1 wide, 2 custom.
    int PageChoice() const { return pageChoice_; }

    // The radio buttons' and OK's work.
    void ChoosePage(int choice);
    bool Accept();

    wxTextCtrl* TitleCtrl() const { return title_ctrl_; }
    wxTextCtrl* ColumnsCtrl() const { return columns_; }
    wxTextCtrl* LinesCtrl() const { return lines_; }
    wxTextCtrl* PagesCtrl() const { return pagesCtrl_; }
    wxCheckBox* FormFeedBox() const { return formFeedBox_; }
    wxChoice* CharacterSetCtrl() const { return charset_; }
    wxRadioButton* PageButton(int choice) const { return pageButtons_[choice]; }

private:
    void FillSize();

    const ReportLayout& layout_;
    std::string title_;
    ReportSize pageSize_;
    int pages_ = 1;
    bool formFeed_ = true;
    int characterSet_ = 0;
    int pageChoice_ = 0;
    wxTextCtrl* title_ctrl_ = nullptr;
    wxTextCtrl* columns_ = nullptr;
    wxTextCtrl* lines_ = nullptr;
    wxTextCtrl* pagesCtrl_ = nullptr;
    wxCheckBox* formFeedBox_ = nullptr;
    wxChoice* charset_ = nullptr;
    wxRadioButton* pageButtons_[3] = {};
};

}  // namespace ferrolyn
