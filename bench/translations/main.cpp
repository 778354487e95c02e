// Open and save of the full template as a translation file with every prompt
// translated, each next to what the sqlite3 library alone needs for the same
// work in the same run: open, the revision, a quick check of the whole file,
// the template's prompt ids, the same columns into the same entries;
// a copy of the template beside the target, the same UPDATEs in one
// transaction, fsync and rename. Also the import of a full ".LGX".
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/Paired.h"
#include "base/Messages.h"
#include "translations/LegacyLiteralList.h"
#include "translations/LgxImport.h"
#include "translations/TranslationFile.h"

using namespace ferrolyn;
using Clock = std::chrono::steady_clock;

namespace {

// An open takes a few milliseconds and a save tens: enough rounds of each
// that the median moves by no more than a few hundredths between runs.
constexpr int kOpenRounds = 61;
constexpr int kSaveRounds = 15;
constexpr int kImportRuns = 15;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Text(sqlite3_stmt* st, int c) {
    const auto* t = sqlite3_column_text(st, c);
    return std::string(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(st, c)));
}

// sqlite3 alone: the ids of the template's prompts, which an open checks
// each row against.
std::set<int64_t> RawTemplateIds(const std::string& templ) {
    std::set<int64_t> ids;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(templ.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT core_literals_id FROM core_literals", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) ids.insert(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ids;
}

// sqlite3 alone: the revision, the file checked whole, then every row whose
// id the template has into an entry.
size_t RawOpen(const std::string& path, const std::string& templ) {
    sqlite3* db = nullptr;
    std::vector<TranslationEntry> entries;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        bool intact = false;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            intact = Text(st, 0) == "ok";
        sqlite3_finalize(st);
        st = nullptr;
        const std::set<int64_t> known = RawTemplateIds(templ);
        int revision = 0;
        if (sqlite3_prepare_v2(db, "SELECT ferrolyn_revision from core_revisions", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            revision = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (intact && revision >= 0x010B00 &&
            sqlite3_prepare_v2(db, "SELECT core_literals_id, lit_source, english, user FROM core_literals", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int id = sqlite3_column_int(st, 0);
                if (id < 1 || id > 65535 || !known.count(id)) continue;
                entries.push_back({static_cast<uint16_t>(id), Text(st, 1), Text(st, 2), Text(st, 3)});
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return entries.size();
}

// sqlite3 alone: copy, UPDATEs in one transaction, fsync, rename.
bool RawSave(const std::string& templ, const std::string& target, const std::vector<TranslationEntry>& entries) {
    const std::string temp = target + ".tmp";
    std::filesystem::copy_file(templ, temp, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(temp.c_str(), &db) == SQLITE_OK;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "UPDATE core_literals SET user=?1 WHERE core_literals_id=?2", -1, &st,
                                  nullptr) == SQLITE_OK;
    for (const TranslationEntry& e : entries) {
        if (!ok) break;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, e.user.data(), static_cast<int>(e.user.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, e.id);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    const int fd = ::open(temp.c_str(), O_RDWR);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return ok && ::rename(temp.c_str(), target.c_str()) == 0;
}

}  // namespace

// The optional argument is the folder to work in (default /tmp), e.g. a
// tmpfs to compare the work without the disk's flush times.
int main(int argc, char** argv) {
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    const std::string templ = std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat";
    std::string pattern = std::string(argc > 1 ? argv[1] : "/tmp") + "/ferrolyn-bench-lang-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string folder = pattern.c_str();
    const std::string file = folder + "/site.tw4lang";

    FileServices services;
    services.templatePath = templ;
    TranslationData data;
    if (!LoadTranslationFile(data, templ, services).loaded) {
        std::fprintf(stderr, "cannot read %s\n", templ.c_str());
        return 1;
    }
    for (TranslationEntry& e : data.entries) e.user = "Übersetzung von " + e.english + " — перевод";

    const auto save = [&] {
        return bench::TimeSeconds([&] {
            if (!SaveTranslationFile(data, file, services)) std::fprintf(stderr, "save failed\n");
        });
    };
    const auto rawSave = [&] {
        return bench::TimeSeconds([&] {
            if (!RawSave(templ, folder + "/raw.tw4lang", data.entries)) std::fprintf(stderr, "raw save failed\n");
        });
    };
    const auto open = [&] {
        return bench::TimeSeconds([&] {
            TranslationData read;
            if (!LoadTranslationFile(read, file, services).loaded || read.entries.size() != data.entries.size())
                std::fprintf(stderr, "open failed\n");
        });
    };
    const auto rawOpen = [&] {
        return bench::TimeSeconds([&] {
            if (RawOpen(file, templ) != data.entries.size()) std::fprintf(stderr, "raw open failed\n");
        });
    };
    // An untimed pass of each warms the caches alike; the open reads the
    // file the save wrote.
    save();
    rawSave();
    open();
    rawOpen();
    bench::Paired opens, saves;
    for (int round = 0; round < kSaveRounds; ++round) bench::MirroredRound(saves, round, save, rawSave);
    for (int round = 0; round < kOpenRounds; ++round) bench::MirroredRound(opens, round, open, rawOpen);

    // A full .LGX: every literal number translated.
    std::string lgx(4, '\0');
    const float version = 11.25f;
    lgx.append(reinterpret_cast<const char*>(&version), 4);
    lgx.append(66, '\0');
    lgx.append(2, '\0');
    lgx.append(37, '\0');
    for (int i = 0; i < kLegacyLiteralCount; ++i) {
        const std::string text = std::string("Trad ") + LegacyLiteralList[i];
        lgx += static_cast<char>(std::min<size_t>(text.size(), 250));
        lgx += text.substr(0, 250);
    }
    const std::string old = folder + "/site.LGX";
    std::ofstream(old, std::ios::binary) << lgx;
    TranslationData templateData;
    LoadTranslationFile(templateData, templ, services);
    std::vector<double> import;
    for (int run = 0; run < kImportRuns; ++run) {
        TranslationData target = templateData;
        std::string error;
        auto t0 = Clock::now();
        if (!ImportLgx(old, target, error)) std::fprintf(stderr, "import failed: %s\n", error.c_str());
        import.push_back(Ms(Clock::now() - t0));
    }
    std::filesystem::remove_all(folder);

    const auto ms = [](double seconds) { return seconds * 1000; };
    std::printf("translation file: %zu prompts, every one translated; open %d rounds, save %d rounds, each of two "
                "runs a side in mirrored order with sqlite3 alone (medians of the rounds)\n",
                data.entries.size(), kOpenRounds, kSaveRounds);
    std::printf("open:                 %8.2f ms   sqlite3 alone %8.2f ms   ratio %.3f\n", ms(opens.Tool()),
                ms(opens.Baseline()), opens.Ratio());
    std::printf("save:                 %8.2f ms   sqlite3 alone %8.2f ms   ratio %.3f\n", ms(saves.Tool()),
                ms(saves.Baseline()), saves.Ratio());
    std::printf("import of a .LGX:     %8.2f ms   (%d literals)\n", bench::Paired::Median(import),
                kLegacyLiteralCount);
    bench::Row("translation open", bench::Fixed(ms(opens.Tool()), "ms", 2),
               bench::Fixed(ms(opens.Baseline()), "ms", 2), opens.Ratio(), 1.25);
    bench::Row("translation save", bench::Fixed(ms(saves.Tool()), "ms", 2),
               bench::Fixed(ms(saves.Baseline()), "ms", 2), saves.Ratio(), 1.2);
    bench::PrintRatio(std::max(opens.Ratio(), saves.Ratio()));
    return 0;
}
