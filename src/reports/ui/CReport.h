#pragma once
// The report document: a report layout read from and saved to its own file
// (".tw4rep"), or converted from the previous generation's (".RPX"), which is
// saved only under a new name. Pulled from and pushed to one of the
// controller's report slots as a whole.
#include <functional>
#include <memory>
#include <string>

#include "document/ui/CAuxDocument.h"
#include "reports/ReportLayout.h"

namespace ferrolyn {

class Dictionary;

class CReport : public CAuxDocument {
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

    // The slot of a pull or push: 0-4, or -1 for Cancel (the report
    // destination dialog in the program).
    std::function<int()> chooseSlot;

    const Dictionary* GetDictionary() const;

protected:
    // A new report: 80 x 60, one page, form feed, character set 0, titled
    // after the document.
    bool MakeNew() override;
    // Either file format; whether a file is of the previous generation is
    // decided by its content.
    bool ReadFile(const std::string& path, bool& converted) override;
    bool WriteFile(const std::string& path) override;
    bool ChooseTransferKind(bool push, TransferKind& kind) override;

private:
    ReportLayout layout_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CReport);
};

}  // namespace ferrolyn
