#pragma once
// The data items an editor offers: the column dictionary's tables that have
// at least one column for that editor and, per table, those columns. The
// records stay in the dictionary; this only points at them.
#include <cstdint>
#include <vector>

#include "model/ColumnInfo.h"

namespace ferrolyn {

class Dictionary;

struct DataItemChoice {
    std::vector<const ColumnInfo*> tables;
    // One list per entry of tables, never empty.
    std::vector<std::vector<const ColumnInfo*>> columns;

    // Columns whose editor mask shares a bit with mask (kEditorMaskReports
    // for the report editor) and that have a parameter, in the dictionary's
    // order.
    static DataItemChoice Build(const Dictionary& dictionary, uint8_t mask);
    bool empty() const { return tables.empty(); }
};

}  // namespace ferrolyn
