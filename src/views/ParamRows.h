#pragma once
// The rows of the parameter list: what each row of a subdirectory (or of a
// group of instances shown at once) shows and which value slot it stands for.
#include <string>
#include <vector>

namespace ferrolyn {

class CDbSQLite;
class CDirectory;
class CParam;
class CSubdirectory;
class ParamCodeCache;

struct ParamListRow {
    CParam* param = nullptr;  // not owned
    int slot = 0;             // the value slot the row shows
    std::string code;         // column 0 "ID"
    std::string description;  // column 1
    std::string value;        // column 2
    std::string comment;      // column 3
    std::string level;        // column 4, when levels are shown
    bool link = false;        // a row that only names an instance: no value, no edit
};

// Where the program codes come from; db may be null (no codes).
struct CodeSource {
    ParamCodeCache* cache = nullptr;
    CDbSQLite* db = nullptr;
};

// The tables whose program codes the list shows for a subdirectory of
// table: some tables' codes are kept with another table's.
std::string CodeTableList(const std::string& table, const std::string& subdirectoryName);

// The rows of subdirectory s (null: none) shown for the selected row.
// showLevels is the general option ShowSecLvl: a parameter whose level has no
// name is marked read only from then on, as the list shows it.
std::vector<ParamListRow> BuildParamRows(CSubdirectory* s, int currentRow, bool showLevels, const CodeSource& codes);

// One row's texts: p shown for slot n of table (the table of the block the
// row belongs to).
ParamListRow MakeParamRow(CParam& p, int slot, bool showLevels, const std::string& table, const CodeSource& codes);

// The level text of a row: the level's name, empty for the date and clock.
std::string LevelText(const CParam& p);
// The value text of a row.
std::string RowValueText(const CParam& p, int slot);
// Columns that only name an instance.
bool IsLinkColumn(const std::string& column);

// The slot a row of the list edits: the current row, plus the block the row
// lies in when a subdirectory is shown.
int EditSlotOfRow(const CSubdirectory* current, int currentRow, int rowNumber);

// What the last fill of any list showed, by ids only, so that a closed
// document leaves nothing dangling. A refill of the same directory id and
// subdirectory index keeps the focused row.
struct ListFillMemory {
    bool valid = false;
    int directoryId = 0;
    int subdirectoryIndex = -1;

    bool Matches(const CDirectory* d, const CSubdirectory* s) const;
    void Remember(const CDirectory* d, const CSubdirectory* s);
    static ListFillMemory& Instance();
};

}  // namespace ferrolyn
