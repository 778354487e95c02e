// Open and save times of a full-size configuration, next to what the sqlite3
// library alone needs for the same work on the same file: copy the template
// beside the target, apply the same UPDATE statements in one transaction,
// flush and rename.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "shell/Messages.h"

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

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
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

    std::vector<double> open, save, raw, check;
    int params = 0;
    size_t statements = 0;
    for (int i = 0; i < runs; ++i) {
        ConfigDocument doc;
        auto t0 = Clock::now();
        if (!OpenConfigFile(doc, file, services).loaded) {
            std::fprintf(stderr, "open failed\n");
            return 1;
        }
        auto t1 = Clock::now();
        open.push_back(Ms(t1 - t0));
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
    std::filesystem::remove_all(folder);

    const double o = Median(open), s = Median(save), r = Median(raw), q = Median(check);
    std::printf("configuration: %d parameters, %zu update statements, %d runs (median)\n", params, statements, runs);
    std::printf("open:                          %8.1f ms\n", o);
    std::printf("  of which quick check:        %8.1f ms  (%ju bytes, %.0f%% of the open)\n", q,
                static_cast<uintmax_t>(bytes), o > 0 ? 100.0 * q / o : 0.0);
    std::printf("open from a private copy:      %8.1f ms  (a side file beside the document)\n", Median(copied));
    std::printf("save:                          %8.1f ms\n", s);
    std::printf("sqlite3 alone (copy+updates):  %8.1f ms\n", r);
    bench::Paired p;
    p.tool = save;
    p.baseline = raw;
    std::printf("save / sqlite3 alone:          %8.2fx  (median of the runs' ratios)\n", p.Ratio());
    bench::Row("configuration save", bench::Fixed(s, "ms", 1), bench::Fixed(r, "ms", 1), p.Ratio(), 0);
    bench::Row("configuration open", bench::Fixed(o, "ms", 1), "-", 0, 0);
    bench::Row("configuration open from a copy", bench::Fixed(Median(copied), "ms", 1), "-", 0, 0);
    bench::PrintRatio(p.Ratio());
    return 0;
}
