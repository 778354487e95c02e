/*
 * Keeps one process-wide map from column name to a three-digit program code, read from
 * var_param_codes for one table list and one instance index. Load normalises the list, decides
 * whether the held codes still fit, then splits the list and binds each name into the query. Get
 * only reads the map, so a new table set yields codes only after Load.
 */
#include "model/ParamCodeCache.h"

#include <cstdio>

#include "model/CDbSQLite.h"
#include "model/CSqlStatement.h"

namespace ferrolyn {

ParamCodeCache& ParamCodeCache::Instance() {
    static ParamCodeCache cache;
    return cache;
}

std::string ParamCodeCache::QuoteTableList(std::string_view tableList) {
    // A list given already quoted is kept unchanged, so a later comparison with tableList_ sees
    // the same text.
    if (!tableList.empty() && tableList.front() == '\'') return std::string(tableList);
    std::string quoted = "'";
    for (char c : tableList) {
        quoted += c;
        // A quote inside a name is doubled: o'x becomes 'o''x'.
        if (c == '\'') quoted += '\'';
    }
    quoted += '\'';
    return quoted;
}

std::vector<std::string> ParamCodeCache::SplitTableList(std::string_view list) {
    std::vector<std::string> names;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == ',' || list[i] == '\t')) ++i;
        if (i >= list.size()) break;
        std::string name;
        if (list[i] == '\'') {
            ++i;
            while (i < list.size()) {
                if (list[i] == '\'') {
                    // Two quotes inside a quoted name read as one quote, so "'a', 'b''c'" splits
                    // into a and b'c.
                    if (i + 1 < list.size() && list[i + 1] == '\'') {
                        name += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += list[i++];
            }
        } else {
            while (i < list.size() && list[i] != ',') name += list[i++];
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        }
        names.push_back(std::move(name));
    }
    return names;
}

void ParamCodeCache::Clear() {
    codes_.clear();
    tableList_.clear();
    index_ = 0;
}

std::string ParamCodeCache::Load(CDbSQLite& db, std::string_view tableList, int index, bool reload) {
    const std::string quoted = QuoteTableList(tableList);
    // Codes for another table list, or for another index on a reload, are dropped; a plain refill
    // keeps them whatever the index.
    if (!codes_.empty() && (quoted != tableList_ || (reload && index != index_))) codes_.clear();
    // An empty cache, which is also what a query with no rows leaves, is always queried again.
    if (!codes_.empty()) return {};
    std::string error;

    // The names are bound, so a table name read from a file cannot change
    // the statement.
    const std::vector<std::string> names = SplitTableList(quoted);
    if (!names.empty() && db.IsOpen()) {
        std::string sql = "SELECT column_name, category, code FROM var_param_codes WHERE table_name IN (";
        for (size_t n = 0; n < names.size(); ++n) {
            if (n) sql += ", ";
            sql += "?" + std::to_string(n + 1);
        }
        // Two names give "IN (?1, ?2) AND index_value = ?3".
        sql += ") AND index_value = ?" + std::to_string(names.size() + 1);
        try {
            CSqlStatement statement(db, sql);
            bool bound = true;
            // Every Bind runs even after one fails; any failure skips the row loop and returns no
            // error.
            for (size_t n = 0; n < names.size(); ++n) bound = statement.Bind(static_cast<int>(n + 1), names[n]) && bound;
            bound = statement.Bind(static_cast<int>(names.size() + 1), index) && bound;
            while (bound && statement.NextRow()) {
                std::string column = statement.GetText(0);
                char code[16];
                // Code 7 is stored as "007".
                std::snprintf(code, sizeof code, "%03d", statement.GetInt(2));
                codes_[column] = code;
            }
        } catch (const SqlError& failure) {
            // Rows read before the failure are discarded too. errorReported_ is never reset, not
            // even by Clear.
            codes_.clear();
            if (!errorReported_) {
                errorReported_ = true;
                error = failure.what();
            }
        }
    }
    // Recorded even after a failure, so the next Load with the same arguments queries again.
    tableList_ = quoted;
    index_ = index;
    return error;
}

std::string ParamCodeCache::Get(const std::string& columnName) const {
    auto it = codes_.find(columnName);
    return it == codes_.end() ? std::string() : it->second;
}

}  // namespace ferrolyn
