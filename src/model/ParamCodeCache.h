#pragma once
// The program codes of var_param_codes for the tables last asked for: the
// "ID" column of the parameter list and the code column of the printouts.
// One cache is shared by every list view and printout of the process; a
// refill for the same tables and instance reuses it.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolyn {

class CDbSQLite;

class ParamCodeCache {
public:
    // The process-wide cache.
    static ParamCodeCache& Instance();

    // Makes the cache hold the codes of the tables in tableList (a plain
    // table name, or a list of single-quoted names separated by commas) for
    // instance index. The cache is emptied when the list differs, or when
    // reload is set and the index differs; an empty cache is then filled from
    // db. A failed query leaves it empty (the codes read as empty texts) and
    // returns its error for the caller to show, the first time only: every
    // refill asks again, and one message is enough. Else returns "".
    std::string Load(CDbSQLite& db, std::string_view tableList, int index, bool reload);
    // "%03d" of the column's code, or "" when the cache has none.
    std::string Get(const std::string& columnName) const;

    // The table list in its quoted form and the index the cache holds.
    const std::string& TableList() const { return tableList_; }
    int Index() const { return index_; }
    bool Empty() const { return codes_.empty(); }
    void Clear();

    // "'name'" for a plain name; a text that begins with a single quote is
    // already a list and stays as it is.
    static std::string QuoteTableList(std::string_view tableList);
    // The names of a quoted list, unquoted ('' inside a name reads ').
    static std::vector<std::string> SplitTableList(std::string_view quotedList);

private:
    std::map<std::string, std::string> codes_;
    std::string tableList_;
    int index_ = 0;
    bool errorReported_ = false;
};

}  // namespace ferrolyn
