// Time to build the data dictionary, the reference parameter lists and the
// column dictionary from a template, next to SQLite alone stepping the same
// statements and rows in the same run.
//
//   bench_dictionary [template.dat] [rounds]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/Paired.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/DictionarySql.h"
#include "model/ParamLoader.h"

using namespace ferrolyn;
using Clock = std::chrono::steady_clock;

namespace {

// Owns one prepared statement for its lifetime: a failed prepare prints SQLite's message and ends
// the process with status 1, and the destructor finalizes it.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    ~Stmt() { sqlite3_finalize(st); }
    // Steps every row; copies only the given columns, which drive the
    // statements that follow (the lower bound of any reader of these rows).
    long Drain(std::vector<std::vector<std::string>>* keep = nullptr, std::initializer_list<int> columns = {}) {
        long rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            if (!keep) continue;
            // The row is sized to the statement's full column count so each listed index can be
            // stored at its own position, for example r[0] or p[12]; columns that are not listed
            // stay empty strings.
            std::vector<std::string> row(static_cast<size_t>(sqlite3_column_count(st)));
            for (int c : columns) {
                const unsigned char* t = sqlite3_column_text(st, c);
                // A NULL column reads as an empty string, which the callers' atoi turns into 0.
                row[static_cast<size_t>(c)] = t ? reinterpret_cast<const char*>(t) : "";
            }
            keep->push_back(std::move(row));
        }
        // The reset lets the same statement be bound and drained again, as enums and help are once
        // per parameter row below.
        sqlite3_reset(st);
        return rows;
    }
};

// The statements of Dictionary::BuildTableMaps and BuildColumnDictionary,
// stepped without building anything.
long SqliteAlone(sqlite3* db) {
    long rows = 0;
    // Each Drain returns its own row count, and every statement's count is summed into the total
    // that main prints.
    rows += Stmt(db, sql::kColumnsAndVarIds).Drain();
    std::vector<std::vector<std::string>> keys;
    // Only column 0 is kept: the table ids that pick which ReferenceParams statements run next.
    rows += Stmt(db, sql::kColumnKeys).Drain(&keys, {0});
    rows += Stmt(db, sql::kTableRecords).Drain();
    rows += Stmt(db, sql::kIndexNames).Drain();

    std::vector<int> tables;
    for (const auto& r : keys) {
        int id = std::atoi(r[0].c_str());
        // Only adjacent repeats are dropped, so ids 3,3,5,3 give the list 3,5,3.
        if (tables.empty() || tables.back() != id) tables.push_back(id);
    }
    for (int id : tables) {
        std::vector<std::vector<std::string>> params;
        rows += Stmt(db, sql::ReferenceParams(id)).Drain(&params, {2, 3, 4, 5, 12, 13});
        // Both statements are prepared once per table and rebound for each parameter row.
        Stmt enums(db, sql::kEnumTexts), help(db, sql::kHelpText);
        for (const auto& p : params) {
            const std::string& english = p[2];
            // Rows whose column 4 reads as 0, or whose column 2 is empty, "-" or one of the two
            // named texts, run none of the statements that follow.
            if (std::atoi(p[4].c_str()) == 0 || english.empty() || english == "-" || english == "Meter Type" ||
                english == "Language Selection")
                continue;
            // The enum texts are stepped only when column 3 is at least 1, and that value is bound
            // as parameter 1.
            if (std::atoi(p[3].c_str()) >= 1) {
                sqlite3_bind_int(enums.st, 1, std::atoi(p[3].c_str()));
                rows += enums.Drain();
            }
            sqlite3_bind_int(help.st, 1, std::atoi(p[5].c_str()));
            rows += help.Drain();
            // The statement text is built from columns 12 and 13 quoted as identifiers, so it is
            // prepared anew for every row that passes the filter.
            rows += Stmt(db, sql::ValuesOf(QuoteIdentifier(p[12]), QuoteIdentifier(p[13]))).Drain();
        }
    }

    std::vector<std::vector<std::string>> columnTables;
    rows += Stmt(db, sql::kColumnTables).Drain(&columnTables, {0});
    for (const auto& t : columnTables) {
        std::vector<std::vector<std::string>> language;
        rows += Stmt(db, sql::kLanguage).Drain(&language, {0});
        // With no language row, or an empty value, the name falls back to "english" before it is
        // quoted into both statements below.
        std::string lang = QuoteIdentifier(language.empty() || language[0][0].empty() ? "english" : language[0][0]);
        Stmt columns(db, std::string(sql::kTableColumnsHead) + lang + sql::kTableColumnsTail);
        // Parameter 1 is the column table's id taken from column 0 of kColumnTables.
        sqlite3_bind_int(columns.st, 1, std::atoi(t[0].c_str()));
        std::vector<std::vector<std::string>> cols;
        rows += columns.Drain(&cols, {9});
        Stmt enums(db, sql::ColumnEnumTexts(lang));
        for (const auto& c : cols) {
            int group = std::atoi(c[9].c_str());
            // Non-positive groups are skipped, and so is any text that atoi reads as 0.
            if (group <= 0) continue;
            sqlite3_bind_int(enums.st, 1, group);
            rows += enums.Drain();
        }
    }
    return rows;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For an even count this picks the upper middle value: four values give v[2]. The vector must
    // not be empty, which main ensures by running at least one round.
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat";
    // A rounds argument of 0, a negative number or text that is not a number becomes 1.
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;

    CDbSQLite db;
    if (!db.OpenReadOnly(path)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }

    std::vector<double> build, alone;
    long rows = 0;
    size_t params = 0, tables = 0, columns = 0;
    for (int r = 0; r < rounds; ++r) {
        // Alternate so that cache effects fall on both sides alike.
        auto t0 = Clock::now();
        Dictionary dict;
        try {
            // Only this step is guarded: an exception ends the run with status 1 before any time
            // is recorded.
            dict.BuildTableMaps(db);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
            return 1;
        }
        dict.BuildColumnDictionary(db);
        auto t1 = Clock::now();
        // SQLite alone runs on the same open connection right after the build, and only the last
        // round's row count is printed.
        rows = SqliteAlone(db.Handle());
        auto t2 = Clock::now();
        build.push_back(Ms(t1 - t0));
        alone.push_back(Ms(t2 - t1));
        params = 0;
        // The counts are recomputed in every round from that round's dictionary, so the printed
        // figures come from the last round.
        for (const auto& l : dict.ReferenceParamLists()) params += static_cast<size_t>(l.Count());
        tables = dict.ColumnTables().size();
        columns = 0;
        for (size_t i = 0; i < tables; ++i) columns += dict.TableColumns(i).size();
    }

    double b = Median(build), a = Median(alone);
    std::printf("template: %s\n", path.c_str());
    std::printf("rounds: %d (medians)\n", rounds);
    std::printf("reference parameters: %zu, column dictionary tables: %zu, columns: %zu, rows stepped: %ld\n",
                params, tables, columns, rows);
    std::printf("build both dictionaries and reference lists: %.2f ms\n", b);
    std::printf("SQLite alone, same statements and rows:      %.2f ms\n", a);
    bench::Paired p;
    // build[i] and alone[i] come from the same round, so the two lists pair up index by index.
    p.tool = build;
    p.baseline = alone;
    std::printf("median of the rounds' ratios: %.2fx\n", p.Ratio());
    bench::Row("dictionary build", bench::Fixed(b, "ms", 2), bench::Fixed(a, "ms", 2), p.Ratio(), 0);
    bench::PrintRatio(p.Ratio());
    return 0;
}
