#pragma once
// The controller's configuration values and security levels, table by table,
// seeded from the template database. Values are held as the bytes the
// controller sends (Windows-1252). Not locked: SimController guards it.
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolyn::sim {

enum class StoreStatus { Ok, UnknownName, BadIndex, OutOfRange };

struct SimColumn {
    std::string name;
    std::string type;       // "INTEGER", "FLOAT", "IPv4" or anything else for text
    double minValue = 0;
    double maxValue = 0;
    bool limited = false;   // false when the dictionary gives no usable limits
    int level = 0;          // var_security as stored (1..5, 6 hidden)
};

class SimParamStore {
public:
    // Words of indices a command carries for a table: 0, 1 or 2.
    static int IndexWordsFor(std::string_view table, int rows);
    // Tables kept once per station address (each arm's controller address).
    static bool IsPerAddress(std::string_view table);
    static constexpr int kArms = 6;
    static constexpr int kInjectorsPerRecipe = 44;

    // Reads the template's value tables and dictionary limits and levels.
    // Missing tables and dictionary tables are tolerated; the result lists
    // what was missing (empty when everything was there). Throws SimError
    // when the file cannot be opened at all.
    std::string LoadTemplate(const std::string& path);

    // Adds or replaces a table by hand (tests). rows counts the whole table
    // (for per-address tables: kArms blocks of rows).
    void DefineTable(const std::string& table, int rows, const std::vector<SimColumn>& columns);

    bool HasTable(std::string_view table) const;
    std::vector<std::string> TableNames() const;
    const SimColumn* Column(std::string_view table, std::string_view column) const;
    int Rows(std::string_view table) const;  // per address for per-address tables; -1 unknown
    int IndexWords(std::string_view table) const;  // -1 unknown

    StoreStatus Read(int address, std::string_view table, std::string_view column,
                     const std::vector<int>& indices, std::string& value);
    // check: apply the dictionary's limits (a command's write); empty values always pass.
    StoreStatus Write(int address, std::string_view table, std::string_view column,
                      const std::vector<int>& indices, std::string_view value, bool check);
    StoreStatus ReadLevel(std::string_view table, std::string_view column, int& level) const;
    StoreStatus WriteLevel(std::string_view table, std::string_view column, int level);

    // Makes the per-address rows of an address exist (seeded), so a dump lists them.
    void TouchAddress(int address);

    // One replayable line per value ("DC t c [i [j]] v", with "@NN " before
    // per-address rows) and per level ("XW t c L"), in UTF-8.
    void Dump(std::ostream& out) const;

private:
    struct Table {
        std::string name;
        int indexWords = 0;
        bool perAddress = false;
        int rows = 1;  // rows per address for per-address tables
        std::vector<SimColumn> columns;
        std::map<std::string, size_t, std::less<>> colIndex;
        std::vector<std::vector<std::string>> seed;  // template rows, all of them
        std::vector<std::vector<std::string>> shared;
        std::map<int, std::vector<std::vector<std::string>>> byAddress;
    };
    Table* Find(std::string_view table);
    const Table* Find(std::string_view table) const;
    std::vector<std::vector<std::string>>& RowsFor(Table& t, int address);
    static StoreStatus RowOf(const Table& t, const std::vector<int>& indices, size_t& row);
    // The table, the column's place and the row a value command names.
    StoreStatus Locate(std::string_view table, std::string_view column, const std::vector<int>& indices, Table*& t,
                       size_t& col, size_t& row);
    static bool WithinLimits(const SimColumn& c, std::string_view value);
    void Finish(Table& t, int templateRows);
    static void DumpRows(std::ostream& out, const Table& t, const std::vector<std::vector<std::string>>& rows,
                         const std::string& prefix);

    std::map<std::string, Table, std::less<>> tables_;
};

}  // namespace ferrolyn::sim
