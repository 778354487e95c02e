/*
 * Holds the simulator's configuration tables in memory, filled either from a template SQLite
 * database (LoadTemplate) or by hand (DefineTable). Both paths end in Finish, which derives each
 * table's row count, index words and seed rows. Read and Write resolve table, column and indices
 * through Locate and RowOf, then reach the row storage through RowsFor. Per-address tables get a
 * row set per station address, copied on first use from one of kArms seed blocks; other tables use
 * one shared copy of the seed. Values stay as CP1252 strings, dictionary limits are applied only
 * to checked writes, and Dump writes every value and non-zero level back out as replayable lines.
 */
#include "SimParamStore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "SimTypes.h"
#include "model/CDbSQLite.h"
#include "model/CSqlStatement.h"
#include "platform/Cp1252.h"

namespace ferrolyn::sim {
namespace {

// Tables that take no index words whatever their row count; IndexWordsFor looks here first, so
// arm_config stays at 0 although it is per-address.
constexpr std::string_view kNoIndex[] = {
    "load_arm_layout", "system_config", "feature_config", "prompt_config", "alarm_config",
    "comm_config", "inj_sys_config", "security_config", "arm_config", "general_purpose", "split_arch"};
// Tables that always take one index word, even when they end up with a single row.
constexpr std::string_view kOneIndex[] = {
    "pulse_in_config", "pulse_out_config", "dig_in_config", "dig_out_config", "analog_io_config",
    "user_alarm_config", "serial_port_config", "injector_config", "inj_fc_config", "bay_config",
    "recipe_config", "meter_config", "product_config"};

template <size_t N>
bool In(const std::string_view (&list)[N], std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// Wraps the name in double quotes and doubles each quote inside it, so a"b becomes "a""b" and a
// table name read from core_tables cannot end the identifier early.
std::string QuoteIdent(std::string_view name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// NULL cells become empty text; others are turned from the database's UTF-8 into the CP1252 bytes
// the store holds.
std::string CellText(CSqlStatement& st, int col) {
    if (st.IsNull(col)) return {};
    return Utf8ToCp1252(st.GetText(col));
}

// The whole text as a number, a leading '+' allowed.
template <typename Number>
bool ParseNumber(std::string_view s, Number& v) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars refuses a leading '+', so it is stepped over: "+12" parses as 12.
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    // The conversion must succeed and use every character: "12x" fails because ptr stops at 'x',
    // and a value too large for Number fails with an error code.
    return r.ec == std::errc() && r.ptr == e;
}

}  // namespace

// The fixed lists win, then recipe_inj_config with two words (recipe, injector); any other table
// takes one word only when it has more than one row, e.g. 8 rows give 1 and 1 row gives 0.
int SimParamStore::IndexWordsFor(std::string_view table, int rows) {
    if (In(kNoIndex, table)) return 0;
    if (In(kOneIndex, table)) return 1;
    if (table == "recipe_inj_config") return 2;
    return rows > 1 ? 1 : 0;
}

bool SimParamStore::IsPerAddress(std::string_view table) {
    return table == "arm_config" || table == "meter_config" || table == "product_config";
}

// Must run once columns and seed are filled. Example: a per-address table with 12 template rows
// gets rows 2 (12 / kArms) and a 12-row seed; with 4 template rows, 4 / 6 is 0, so rows becomes 1
// and the seed is padded to 6 rows.
void SimParamStore::Finish(Table& t, int templateRows) {
    t.colIndex.clear();
    for (size_t i = 0; i < t.columns.size(); ++i) t.colIndex.emplace(t.columns[i].name, i);
    // A table with zero or unknown rows still gets one row.
    int total = std::max(templateRows, 1);
    t.perAddress = IsPerAddress(t.name);
    t.rows = t.perAddress ? std::max(total / kArms, 1) : total;
    t.indexWords = IndexWordsFor(t.name, t.rows);
    // A per-address seed holds kArms consecutive blocks of rows, one block per arm.
    size_t seedRows = t.perAddress ? size_t(t.rows) * kArms : size_t(t.rows);
    t.seed.resize(std::max(t.seed.size(), seedRows));
    // The seed ends up exactly seedRows long: extra template rows are dropped and added rows are
    // empty.
    t.seed.resize(seedRows);
    // Every row gets one cell per column, so row[col] is valid for any column index, and padded
    // cells hold empty strings.
    for (auto& r : t.seed) r.resize(t.columns.size());
    // Address copies and the shared copy are rebuilt from the seed, so redefining a table discards
    // earlier writes.
    t.byAddress.clear();
    t.shared.clear();
    if (!t.perAddress) t.shared = t.seed;
}

// Lists the parameter tables in core_tables, then reads each table's dictionary columns and its
// values, and passes it to Finish. A failed query is noted in the result instead of thrown.
std::string SimParamStore::LoadTemplate(const std::string& path) {
    CDbSQLite db;
    if (!db.OpenReadOnly(path)) throw SimError("cannot open template " + path);
    std::string missing;
    // Joins the names of missing parts with "; ".
    auto note = [&](const std::string& what) {
        if (!missing.empty()) missing += "; ";
        missing += what;
    };

    struct Entry { int id; std::string name; int rows; };
    std::vector<Entry> entries;
    try {
        auto st = db.CreateStatement(
            "SELECT core_tables_id, table_name, max_rows FROM core_tables WHERE table_type='parameters'");
        // A NULL max_rows becomes 0, which later falls back to the number of value rows read.
        while (st->NextRow())
            entries.push_back({st->GetInt(0), st->GetText(1), st->IsNull(2) ? 0 : st->GetInt(2)});
    } catch (const SqlPrepareError&) {
        note("core_tables");
    }

    // After the dictionary query fails once it is not tried again, and the remaining tables get
    // their columns from their values alone.
    bool haveDictionary = true;
    for (const Entry& e : entries) {
        Table t;
        t.name = e.name;
        if (haveDictionary) {
            try {
                auto st = db.CreateStatement(
                    "SELECT column_name, data_type, max_value, min_value, var_security "
                    "FROM var_columns, core_columns WHERE var_columns.table_id = ? "
                    "AND var_columns.column_id = core_columns.core_columns_id "
                    "ORDER BY var_columns.var_columns_id");
                st->Bind(1, e.id);
                while (st->NextRow()) {
                    std::string name = st->GetText(0);
                    // A column listed twice keeps its first dictionary entry.
                    if (std::any_of(t.columns.begin(), t.columns.end(),
                                    [&](const SimColumn& c) { return c.name == name; }))
                        continue;
                    SimColumn c;
                    c.name = name;
                    c.type = st->IsNull(1) ? std::string() : st->GetText(1);
                    c.maxValue = st->IsNull(2) ? 0 : st->GetDouble(2);
                    c.minValue = st->IsNull(3) ? 0 : st->GetDouble(3);
                    // Limits apply only when at least one bound is present, min ≤ max and they are
                    // not both zero: min 5 / max 1 gives none, min NULL / max 10 gives 0..10.
                    c.limited = !(st->IsNull(2) && st->IsNull(3)) && c.minValue <= c.maxValue &&
                                !(c.minValue == 0 && c.maxValue == 0);
                    c.level = st->IsNull(4) ? 0 : st->GetInt(4);
                    t.columns.push_back(std::move(c));
                }
            } catch (const SqlPrepareError&) {
                haveDictionary = false;
                note("var_columns/core_columns");
            }
        }
        // The values, in the order the database gives them: row k is slot k.
        try {
            // QuoteIdent lets the table name from core_tables stand as an identifier.
            auto st = db.CreateStatement("SELECT * FROM " + QuoteIdent(e.name));
            std::vector<size_t> map;
            // map[i] is the column slot of result column i; a column the dictionary lacks is
            // appended with empty type and zero limits, so WithinLimits treats it as text with no
            // width check.
            for (int i = 0; i < st->ColumnCount(); ++i) {
                std::string name = st->ColumnName(i);
                auto it = std::find_if(t.columns.begin(), t.columns.end(),
                                       [&](const SimColumn& c) { return c.name == name; });
                if (it == t.columns.end()) {
                    SimColumn c;
                    c.name = name;
                    t.columns.push_back(c);
                    it = t.columns.end() - 1;
                }
                map.push_back(size_t(it - t.columns.begin()));
            }
            while (st->NextRow()) {
                // Dictionary columns the value table lacks stay empty in every row.
                std::vector<std::string> row(t.columns.size());
                for (size_t i = 0; i < map.size(); ++i) row[map[i]] = CellText(*st, int(i));
                t.seed.push_back(std::move(row));
            }
        } catch (const SqlPrepareError&) {
            note("values of " + e.name);
        }
        // A positive max_rows wins; otherwise the number of value rows read is used.
        int rows = e.rows > 0 ? e.rows : int(t.seed.size());
        Finish(t, rows);
        // A table of the same name is replaced.
        tables_[t.name] = std::move(t);
    }
    return missing;
}

// The seed starts empty, so Finish fills every row with empty strings; rows is the whole table, so
// a per-address table gets rows / kArms rows per address.
void SimParamStore::DefineTable(const std::string& table, int rows, const std::vector<SimColumn>& columns) {
    Table t;
    t.name = table;
    t.columns = columns;
    Finish(t, rows);
    tables_[table] = std::move(t);
}

// tables_ compares with std::less<>, so a string_view is looked up without building a string.
SimParamStore::Table* SimParamStore::Find(std::string_view table) {
    auto it = tables_.find(table);
    return it == tables_.end() ? nullptr : &it->second;
}

const SimParamStore::Table* SimParamStore::Find(std::string_view table) const {
    auto it = tables_.find(table);
    return it == tables_.end() ? nullptr : &it->second;
}

bool SimParamStore::HasTable(std::string_view table) const { return Find(table) != nullptr; }

std::vector<std::string> SimParamStore::TableNames() const {
    std::vector<std::string> names;
    for (const auto& [name, t] : tables_) names.push_back(name);
    return names;
}

const SimColumn* SimParamStore::Column(std::string_view table, std::string_view column) const {
    const Table* t = Find(table);
    if (!t) return nullptr;
    auto it = t->colIndex.find(column);
    return it == t->colIndex.end() ? nullptr : &t->columns[it->second];
}

int SimParamStore::Rows(std::string_view table) const {
    const Table* t = Find(table);
    return t ? t->rows : -1;
}

int SimParamStore::IndexWords(std::string_view table) const {
    const Table* t = Find(table);
    return t ? t->indexWords : -1;
}

// Non-per-address tables return one row set for every address. Per-address rows are created on
// first access, so a Read can create them too.
std::vector<std::vector<std::string>>& SimParamStore::RowsFor(Table& t, int address) {
    if (!t.perAddress) return t.shared;
    auto it = t.byAddress.find(address);
    if (it != t.byAddress.end()) return it->second;
    // An address first seen takes the template rows of arm ((address-1) mod 6),
    // so the default arm addresses 1..6 see arms 1..6.
    int block = address >= 1 ? (address - 1) % kArms : 0;
    // Finish made the seed kArms * rows long, so block * rows + rows stays inside it.
    auto first = t.seed.begin() + ptrdiff_t(block) * t.rows;
    return t.byAddress.emplace(address, std::vector<std::vector<std::string>>(first, first + t.rows))
        .first->second;
}

// The number of indices must equal indexWords, and indices are 1-based. With two words the row is
// (recipe-1)*44 + (injector-1): recipe 2, injector 3 gives row 46, which must still be below rows.
StoreStatus SimParamStore::RowOf(const Table& t, const std::vector<int>& idx, size_t& row) {
    if (int(idx.size()) != t.indexWords) return StoreStatus::BadIndex;
    if (idx.empty()) {
        row = 0;
        return StoreStatus::Ok;
    }
    // Kept in long long so a large recipe number times 44 cannot overflow int before the compare
    // with rows.
    long long r;
    if (idx.size() == 1) {
        if (idx[0] < 1) return StoreStatus::OutOfRange;
        r = idx[0] - 1;
    } else {
        if (idx[0] < 1 || idx[1] < 1 || idx[1] > kInjectorsPerRecipe) return StoreStatus::OutOfRange;
        r = (long long)(idx[0] - 1) * kInjectorsPerRecipe + (idx[1] - 1);
    }
    if (r >= t.rows) return StoreStatus::OutOfRange;
    row = size_t(r);
    return StoreStatus::Ok;
}

bool SimParamStore::WithinLimits(const SimColumn& c, std::string_view v) {
    if (c.type == "INTEGER" || c.type == "FLOAT") {
        // A single-value edit may send the value with the blanks it was padded with.
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    }
    if (c.type == "INTEGER") {
        long long n;
        if (!ParseNumber(v, n)) return false;
        // Bounds are compared as double; a column without limits only has to parse.
        return !c.limited || (double(n) >= c.minValue && double(n) <= c.maxValue);
    }
    if (c.type == "FLOAT") {
        double d;
        if (!ParseNumber(v, d)) return false;
        return !c.limited || (d >= c.minValue && d <= c.maxValue);
    }
    // Text and addresses: the maximum is the width.
    return !(c.maxValue > 0) || double(v.size()) <= c.maxValue;
}

// Name errors are reported before index errors, and both come before any row storage is touched.
StoreStatus SimParamStore::Locate(std::string_view table, std::string_view column, const std::vector<int>& indices,
                                  Table*& t, size_t& col, size_t& row) {
    t = Find(table);
    if (!t) return StoreStatus::UnknownName;
    auto c = t->colIndex.find(column);
    if (c == t->colIndex.end()) return StoreStatus::UnknownName;
    col = c->second;
    return RowOf(*t, indices, row);
}

StoreStatus SimParamStore::Read(int address, std::string_view table, std::string_view column,
                                const std::vector<int>& indices, std::string& value) {
    Table* t;
    size_t col, row;
    StoreStatus s = Locate(table, column, indices, t, col, row);
    if (s != StoreStatus::Ok) return s;
    // At a new address this seeds that address's rows through RowsFor, so Dump then lists them.
    value = RowsFor(*t, address)[row][col];
    return StoreStatus::Ok;
}

StoreStatus SimParamStore::Write(int address, std::string_view table, std::string_view column,
                                 const std::vector<int>& indices, std::string_view value, bool check) {
    Table* t;
    size_t col, row;
    StoreStatus s = Locate(table, column, indices, t, col, row);
    if (s != StoreStatus::Ok) return s;
    // An empty value skips the check, so any column can be cleared. A refused write returns before
    // RowsFor and creates no address rows.
    if (check && !value.empty() && !WithinLimits(t->columns[col], value)) return StoreStatus::OutOfRange;
    RowsFor(*t, address)[row][col] = std::string(value);
    return StoreStatus::Ok;
}

StoreStatus SimParamStore::ReadLevel(std::string_view table, std::string_view column, int& level) const {
    const SimColumn* c = Column(table, column);
    if (!c) return StoreStatus::UnknownName;
    level = c->level;
    return StoreStatus::Ok;
}

// Levels belong to the column, shared by all rows and addresses; the value is not range-checked
// here.
StoreStatus SimParamStore::WriteLevel(std::string_view table, std::string_view column, int level) {
    Table* t = Find(table);
    if (!t) return StoreStatus::UnknownName;
    auto c = t->colIndex.find(column);
    if (c == t->colIndex.end()) return StoreStatus::UnknownName;
    t->columns[c->second].level = level;
    return StoreStatus::Ok;
}

void SimParamStore::TouchAddress(int address) {
    for (auto& [name, t] : tables_)
        if (t.perAddress) RowsFor(t, address);
}

// Index text follows indexWords: 0-based row 45 of a two-word table prints " 02 02" (45 / 44 + 1
// and 45 % 44 + 1).
void SimParamStore::DumpRows(std::ostream& out, const Table& t, const std::vector<std::vector<std::string>>& rows,
                             const std::string& prefix) {
    for (size_t r = 0; r < rows.size(); ++r) {
        char idx[16] = "";
        if (t.indexWords == 1)
            std::snprintf(idx, sizeof idx, " %02d", int(r + 1));
        else if (t.indexWords == 2)
            std::snprintf(idx, sizeof idx, " %02d %02d", int(r / kInjectorsPerRecipe + 1),
                          int(r % kInjectorsPerRecipe + 1));
        // One line per cell, with the value turned back from CP1252 to UTF-8.
        for (size_t c = 0; c < t.columns.size(); ++c)
            out << prefix << "DC " << t.name << ' ' << t.columns[c].name << idx << ' '
                << Cp1252ToUtf8(rows[r][c]) << '\n';
    }
}

// All values come first, then levels, both in table-name order; per-address tables list only
// addresses whose rows exist, in address order.
void SimParamStore::Dump(std::ostream& out) const {
    for (const auto& [name, t] : tables_) {
        if (t.perAddress) {
            for (const auto& [address, rows] : t.byAddress) {
                char prefix[16];
                std::snprintf(prefix, sizeof prefix, "@%02d ", address);
                DumpRows(out, t, rows, prefix);
            }
        } else {
            DumpRows(out, t, t.shared, "");
        }
    }
    // Only non-zero levels are written.
    for (const auto& [name, t] : tables_)
        for (const SimColumn& c : t.columns)
            if (c.level != 0) out << "XW " << name << ' ' << c.name << ' ' << c.level << '\n';
}

}  // namespace ferrolyn::sim
