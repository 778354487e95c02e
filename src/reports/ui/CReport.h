#pragma once
// The report document: a report layout read from and saved to its own file
// (".tw4rep"), or converted from the previous generation's (".RPX"), which is
// saved only under a new name. Pulled from and pushed to one of the
// controller's report slots as a whole.
#include <wx/docview.h>

#include <functional>
#include <memory>
#include <string>

#include "document/AuxTransfer.h"
#include "reports/ReportLayout.h"

namespace ferrolyn {

class Dictionary;

class CReport : public wxDocument {
public:
    CReport();

    ReportLayout& Layout() { return layout_; }
    const ReportLayout& Layout() const { return layout_; }

    // The document's list operations; nothing while the program is busy.
    // InsertItemSorted takes the item (null when refused, with the item
    // handed back through the return value otherwise kept); FindItem gives
    // null while busy.
    CacheItem* InsertItemSorted(std::unique_ptr<CacheItem> item);
    std::unique_ptr<CacheItem> RemoveItem(const CacheItem* item);
    CacheItem* FindItem(int line, int column) const;
    bool Contains(const CacheItem* item) const;

    // A new report: 80 x 60, one page, form feed, character set 0, titled
    // after the document.
    bool OnNewDocument() override;
    // Reads either file format; a converted file opens modified.
    bool OnOpenDocument(const wxString& path) override;
    // "Save changes to %s?"; Yes saves through the view's Save, which asks
    // a converted document for a new name.
    bool OnSaveModified() override;
    // Whether the document came from a previous-generation file and has not
    // been saved under a name of its own since.
    bool IsConverted() const { return converted_; }
    void SetConverted(bool converted) { converted_ = converted; }

    // Pull All and Push All, through the program's transfer runner; the slot
    // comes from chooseSlot (the report destination dialog in the program):
    // 0-4, or -1 for Cancel.
    void OnReadAll();
    void OnDumpAll();
    std::function<int()> chooseSlot;

    std::string PathText() const;
    const Dictionary* GetDictionary() const;

protected:
    bool DoSaveDocument(const wxString& path) override;
    bool DoOpenDocument(const wxString&) override { return false; }

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpdateTransfer(wxUpdateUIEvent& event);
    void Transfer(bool push);

    ReportLayout layout_;
    bool converted_ = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CReport);
};

}  // namespace ferrolyn
