// Open and save times of a full-size configuration, next to what the sqlite3
// library alone needs for the same work on the same file: for the open, the
// statements one open runs (the quick check, then every read), recorded and
// run again with the same values, each row copied out; for the save, a copy
// of the template beside the target, the same UPDATE statements in one
// transaction, flush and rename. Also the open of files whose core_literals
// has lost its key, at 100,000 and 1,000,000 extra rows.
//
//   bench_document [runs] [largest extra rows]
// BENCH_LIST_STATEMENTS=1 lists the recorded statements and how often each ran.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/Paired.h"
#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "document/ConfigSave.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/FileBounds.h"
#include "base/Messages.h"

using namespace ferrolyn;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Update {
    std::string sql;
    std::string value;
    int row;
};

// The statements a save runs, gathered from the loaded tree by the same rules.
std::vector<Update> SaveStatements(const ConfigDocument& doc, const Dictionary& dict) {
    std::vector<Update> out;
    const int promptFirst = dict.GetColumnId("prompt_config", "prompt_mode");
    const int promptLast = dict.GetColumnId("prompt_config", "prompt_length_5");
    auto update = [](const std::string& table, const std::string& column) {
        return "UPDATE \"" + table + "\" SET \"" + column + "\"=?1 WHERE \"" + table + "_id\"=?2";
    };
    const std::string security = "UPDATE var_columns set var_security = ?1 where var_columns_id = ?2";
    for (const auto& dir : doc.Directories()) {
        const int m = dir->GetMaxRows(), s = dir->GetSubdirectoryCount(), r = dir->GetCurrentRow();
        const bool bay = dir->TableName() == "bay_config";
        for (int pass = 0; pass < (m == s ? 1 : s); ++pass) {
            for (const CParam* p = dir->GetSubdirectory(pass)->GetFirstParam(); p; p = p->GetNext()) {
                const int id = static_cast<int>(p->GetId());
                if (m == s) {
                    for (int i = 0; i < std::min(m, p->GetSlotCount()); ++i) {
                        if (id >= promptFirst && id <= promptLast)
                            out.push_back({update("prompt_config", p->ColumnName()), p->GetValue(i), i + 1});
                        else if (!(bay && i != r))
                            out.push_back({update(dir->TableName(), p->ColumnName()), p->GetValue(i), i + 1});
                    }
                } else {
                    std::string table = dir->TableName(), column = p->ColumnName();
                    auto it = dict.ColumnNameMap().find(MakeColumnKey(p->GetTableId(), p->GetColumnNumber()));
                    if (column == "sec_input_1" || column == "sec_input_2" || column == "sec1_in_acc_lev" ||
                        column == "sec2_in_acc_lev" || column == "diag_sec_level") {
                        table = "security_config";
                    } else if (it != dict.ColumnNameMap().end()) {
                        table = it->second.substr(0, it->second.find('%'));
                        column = it->second.substr(it->second.find('%') + 2);
                    }
                    out.push_back({update(table, column), p->GetValue(r), r + 1});
                }
            }
            for (const CParam* p = dir->GetSubdirectory(pass)->GetFirstParam(); p; p = p->GetNext())
                out.push_back({security, std::to_string(p->GetSecurityLevel() + 1), static_cast<int>(p->GetId())});
        }
    }
    for (int k = 0; k < 11; ++k)
        out.push_back({"UPDATE doc_config SET value = ?1 WHERE key = 'k'||?2", "1", k});
    return out;
}

// sqlite3 alone: copy, one transaction of the same updates, fsync, rename.
bool RawSave(const std::string& templ, const std::string& target, const std::vector<Update>& updates) {
    const std::string temp = target + ".raw";
    std::filesystem::copy_file(templ, temp, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    if (sqlite3_open(temp.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::map<std::string, sqlite3_stmt*> cache;
    bool ok = true;
    for (const auto& u : updates) {
        sqlite3_stmt*& st = cache[u.sql];
        if (!st && sqlite3_prepare_v2(db, u.sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", u.sql.c_str(), sqlite3_errmsg(db));
            ok = false;
            break;
        }
        sqlite3_bind_text(st, 1, u.value.c_str(), static_cast<int>(u.value.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, u.row);
        ok = sqlite3_step(st) == SQLITE_DONE && ok;
        sqlite3_reset(st);
    }
    for (auto& [sql, st] : cache) sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    int fd = ::open(temp.c_str(), O_RDWR);
    ::fsync(fd);
    ::close(fd);
    return ok && ::rename(temp.c_str(), target.c_str()) == 0;
}

// A copy of the template whose core_literals has lost its primary key and
// holds `extra` more rows: every lookup by id is then a scan, unless the
// reader takes the table in one pass. Returns the file's size, or 0.
uintmax_t WriteUnkeyedLiterals(const std::string& templ, const std::string& path, int extra) {
    std::filesystem::copy_file(templ, path, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    const std::string sql =
        "BEGIN;"
        "CREATE TABLE unkeyed (core_literals_id INTEGER, lit_source TEXT NOT NULL DEFAULT '', english TEXT NOT NULL "
        "DEFAULT '', user TEXT NOT NULL DEFAULT '');"
        "INSERT INTO unkeyed SELECT core_literals_id, lit_source, english, user FROM core_literals;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(extra) +
        ") INSERT INTO unkeyed SELECT 100000 + i, '', 'Extra text ' || i, '' FROM n;"
        "DROP TABLE core_literals; ALTER TABLE unkeyed RENAME TO core_literals; COMMIT; VACUUM;";
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "unkeyed copy: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok ? std::filesystem::file_size(path) : 0;
}

// --- the open's statements, recorded and run again by sqlite3 alone --------

// One execution of a statement: its text, the file it ran on and the values
// bound to it.
struct Bound {
    enum Kind { kNull, kInt, kReal, kText } kind = kNull;
    long long i = 0;
    double r = 0;
    std::string text;
};
struct Execution {
    std::string file;
    std::string sql;
    std::vector<Bound> binds;
};

std::vector<Execution>* recording = nullptr;

// The values of the parameters: where the statement's text has "?N", the
// expanded text has the value as an SQL literal.
std::vector<Bound> BoundValues(const std::string& sql, const std::string& expanded) {
    std::vector<Bound> out;
    size_t i = 0, j = 0;
    while (i < sql.size() && j < expanded.size()) {
        const char c = sql[i];
        if (c == '\'') {
            // A literal of the statement's own, copied as it is.
            size_t end = sql.find('\'', i + 1);
            while (end != std::string::npos && end + 1 < sql.size() && sql[end + 1] == '\'') end = sql.find('\'', end + 2);
            if (end == std::string::npos) break;
            j += end + 1 - i;
            i = end + 1;
            continue;
        }
        if (c != '?') {
            ++i;
            ++j;
            continue;
        }
        ++i;
        while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
        Bound b;
        if (expanded[j] == '\'') {
            b.kind = Bound::kText;
            ++j;
            while (j < expanded.size()) {
                if (expanded[j] == '\'' && j + 1 < expanded.size() && expanded[j + 1] == '\'') {
                    b.text += '\'';
                    j += 2;
                } else if (expanded[j] == '\'') {
                    ++j;
                    break;
                } else {
                    b.text += expanded[j++];
                }
            }
        } else if (expanded.compare(j, 4, "NULL") == 0) {
            j += 4;
        } else {
            const size_t start = j;
            while (j < expanded.size() && std::strchr("0123456789+-.eE", expanded[j])) ++j;
            const std::string number = expanded.substr(start, j - start);
            if (number.find_first_of(".eE") == std::string::npos) {
                b.kind = Bound::kInt;
                b.i = std::atoll(number.c_str());
            } else {
                b.kind = Bound::kReal;
                b.r = std::atof(number.c_str());
            }
        }
        out.push_back(std::move(b));
    }
    return out;
}

int TraceStatement(unsigned type, void*, void* p, void* x) {
    if (type != SQLITE_TRACE_STMT || !recording) return 0;
    const char* text = static_cast<const char*>(x);
    if (!text || std::strncmp(text, "--", 2) == 0) return 0;  // a trigger's step
    auto* st = static_cast<sqlite3_stmt*>(p);
    char* expanded = sqlite3_expanded_sql(st);
    const char* file = sqlite3_db_filename(sqlite3_db_handle(st), "main");
    recording->push_back({file ? file : "", text, BoundValues(text, expanded ? expanded : text)});
    sqlite3_free(expanded);
    return 0;
}

int TraceConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, TraceStatement, nullptr);
    return SQLITE_OK;
}

// sqlite3 alone: every statement the open ran, on the same files, with the
// same values, every column of every row copied out as text; each distinct
// text prepared once. Returns the rows stepped.
long Replay(const std::vector<Execution>& executions) {
    std::map<std::string, sqlite3*> connections;
    std::map<std::pair<std::string, std::string>, sqlite3_stmt*> statements;
    std::vector<std::string> row;
    long rows = 0;
    for (const Execution& e : executions) {
        sqlite3*& db = connections[e.file];
        if (!db && sqlite3_open_v2(e.file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "replay: cannot open %s\n", e.file.c_str());
            std::exit(1);
        }
        sqlite3_stmt*& st = statements[{e.file, e.sql}];
        if (!st && sqlite3_prepare_v2(db, e.sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "replay: %s: %s\n", e.sql.c_str(), sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (size_t k = 0; k < e.binds.size(); ++k) {
            const Bound& b = e.binds[k];
            const int n = static_cast<int>(k) + 1;
            if (b.kind == Bound::kInt) sqlite3_bind_int64(st, n, b.i);
            else if (b.kind == Bound::kReal) sqlite3_bind_double(st, n, b.r);
            else if (b.kind == Bound::kText) sqlite3_bind_text(st, n, b.text.c_str(), static_cast<int>(b.text.size()), SQLITE_STATIC);
        }
        const int columns = sqlite3_column_count(st);
        row.resize(static_cast<size_t>(columns));
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                const auto* t = sqlite3_column_text(st, c);
                row[static_cast<size_t>(c)].assign(t ? reinterpret_cast<const char*>(t) : "",
                                                   static_cast<size_t>(sqlite3_column_bytes(st, c)));
            }
        }
    }
    for (auto& [key, st] : statements) sqlite3_finalize(st);
    for (auto& [file, db] : connections) sqlite3_close(db);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // The largest unkeyed dictionary to open (extra rows).
    const int largest = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const std::string templ = std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat";
    char folderName[] = "/tmp/ferrolyn-bench-doc-XXXXXX";
    if (!::mkdtemp(folderName)) return 1;
    const std::string folder = folderName;
    const std::string file = folder + "/site.tw4";
    std::filesystem::copy_file(templ, file);

    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    Dictionary dict;
    {
        CDbSQLite db;
        if (!db.OpenReadOnly(templ)) return 1;
        dict.BuildTableMaps(db);
    }
    DocumentServices services;
    services.dictionary = &dict;
    services.templatePath = templ;

    // The statements one open runs, recorded from every connection it makes.
    std::vector<Execution> executions;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(TraceConnection));
    {
        recording = &executions;
        ConfigDocument doc;
        const bool loaded = OpenConfigFile(doc, file, services).loaded;
        recording = nullptr;
        sqlite3_reset_auto_extension();
        if (!loaded) {
            std::fprintf(stderr, "open failed\n");
            return 1;
        }
    }
    long replayedRows = 0;
    if (std::getenv("BENCH_LIST_STATEMENTS")) {
        std::map<std::string, int> count;
        for (const Execution& e : executions) ++count[e.sql.substr(0, 90)];
        for (const auto& [sql, n] : count) std::fprintf(stderr, "%6d %s\n", n, sql.c_str());
    }

    std::vector<double> open, save, raw, check, rawOpen;
    int params = 0;
    size_t statements = 0;
    for (int i = 0; i < runs; ++i) {
        ConfigDocument doc;
        auto timeOpen = [&] {
            auto t0 = Clock::now();
            if (!OpenConfigFile(doc, file, services).loaded) std::fprintf(stderr, "open failed\n");
            open.push_back(Ms(Clock::now() - t0));
        };
        auto timeReplay = [&] {
            auto t0 = Clock::now();
            replayedRows = Replay(executions);
            rawOpen.push_back(Ms(Clock::now() - t0));
        };
        if (i % 2) {
            timeReplay();
            timeOpen();
        } else {
            timeOpen();
            timeReplay();
        }
        {
            // The open's quick check of the whole file, on its own.
            CDbSQLite db;
            if (!db.OpenReadOnly(file)) return 1;
            auto c = Clock::now();
            RequireIntactFile(db);
            check.push_back(Ms(Clock::now() - c));
        }
        params = doc.GetTotalParamCount();
        auto updates = SaveStatements(doc, dict);
        statements = updates.size();

        // Alternate the order so neither side always runs with a warm cache.
        auto timeSave = [&] {
            auto a = Clock::now();
            if (!SaveConfigFile(doc, file, services)) std::fprintf(stderr, "save failed\n");
            save.push_back(Ms(Clock::now() - a));
        };
        auto timeRaw = [&] {
            auto a = Clock::now();
            if (!RawSave(templ, folder + "/raw.tw4", updates)) std::fprintf(stderr, "raw save failed\n");
            raw.push_back(Ms(Clock::now() - a));
        };
        if (i % 2) {
            timeSave();
            timeRaw();
        } else {
            timeRaw();
            timeSave();
        }
    }
    // The same open with a side file beside the document: it is then read
    // from a private copy.
    std::vector<double> copied;
    std::FILE* side = std::fopen((file + "-shm").c_str(), "wb");
    if (side) std::fclose(side);
    for (int i = 0; i < runs; ++i) {
        ConfigDocument doc;
        auto t0 = Clock::now();
        if (!OpenConfigFile(doc, file, services).loaded) {
            std::fprintf(stderr, "open from a copy failed\n");
            return 1;
        }
        copied.push_back(Ms(Clock::now() - t0));
    }
    const auto bytes = std::filesystem::file_size(file);

    // A dictionary without its key, at two sizes: the open is one pass over
    // the table, whatever its length.
    const int extras[] = {100000, 1000000};
    double unkeyed[2] = {0, 0};
    uintmax_t unkeyedBytes[2] = {0, 0};
    for (int k = 0; k < 2 && extras[k] <= largest; ++k) {
        const std::string path = folder + "/unkeyed.tw4";
        unkeyedBytes[k] = WriteUnkeyedLiterals(templ, path, extras[k]);
        if (!unkeyedBytes[k]) return 1;
        ConfigDocument doc;
        auto t0 = Clock::now();
        if (!OpenConfigFile(doc, path, services).loaded) {
            std::fprintf(stderr, "open of the unkeyed dictionary failed\n");
            return 1;
        }
        unkeyed[k] = Ms(Clock::now() - t0);
    }
    std::filesystem::remove_all(folder);

    const double o = Median(open), s = Median(save), r = Median(raw), q = Median(check), ro = Median(rawOpen);
    bench::Paired opens;
    opens.tool = open;
    opens.baseline = rawOpen;
    std::printf("configuration: %d parameters, %zu update statements, %d runs (median)\n", params, statements, runs);
    std::printf("open:                          %8.1f ms\n", o);
    std::printf("sqlite3 alone (the open's %zu statement runs, %ld rows): %8.1f ms\n", executions.size(),
                replayedRows, ro);
    std::printf("open / sqlite3 alone:          %8.2fx  (median of the runs' ratios)\n", opens.Ratio());
    std::printf("  of which quick check:        %8.1f ms  (%ju bytes, %.0f%% of the open)\n", q,
                static_cast<uintmax_t>(bytes), o > 0 ? 100.0 * q / o : 0.0);
    std::printf("open from a private copy:      %8.1f ms  (a side file beside the document)\n", Median(copied));
    std::printf("save:                          %8.1f ms\n", s);
    std::printf("sqlite3 alone (copy+updates):  %8.1f ms\n", r);
    bench::Paired p;
    p.tool = save;
    p.baseline = raw;
    std::printf("save / sqlite3 alone:          %8.2fx  (median of the runs' ratios)\n", p.Ratio());
    for (int k = 0; k < 2 && extras[k] <= largest; ++k)
        std::printf("open, core_literals without its key, +%d rows (%ju bytes): %8.1f ms\n", extras[k],
                    static_cast<uintmax_t>(unkeyedBytes[k]), unkeyed[k]);
    bench::Row("configuration save", bench::Fixed(s, "ms", 1), bench::Fixed(r, "ms", 1), p.Ratio(), 0);
    bench::Row("configuration open", bench::Fixed(o, "ms", 1), bench::Fixed(ro, "ms", 1), opens.Ratio(), 1.25);
    bench::Row("configuration open from a copy", bench::Fixed(Median(copied), "ms", 1), "-", 0, 0);
    bench::PrintRatio(std::max(p.Ratio(), opens.Ratio()));
    return 0;
}
