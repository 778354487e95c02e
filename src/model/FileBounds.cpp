#include "model/FileBounds.h"

#include "model/Dictionary.h"

namespace ferrolyn {

long long TableRowLimit(const Dictionary* dictionary, std::string_view table) {
    if (dictionary) {
        if (const ParamList* list = dictionary->FindParamListByTable(table)) {
            if (const CParam* first = list->First()) return first->GetSlotCount();
        }
    }
    return kMaxTableRows;
}

void RequireInRange(std::string_view what, std::string_view where, long long value, long long low, long long high) {
    if (value >= low && value <= high) return;
    throw FileDataError(std::string(what) + " of " + std::string(where) + " is " + std::to_string(value) +
                        "; it must lie between " + std::to_string(low) + " and " + std::to_string(high) + ".");
}

void RequireTableRows(const Dictionary* dictionary, std::string_view table, long long rows) {
    RequireInRange("max_rows", "table " + std::string(table), rows, 0, TableRowLimit(dictionary, table));
}

}  // namespace ferrolyn
