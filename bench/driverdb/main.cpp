// Open and save of a driver database of 10,000 cards, each next to what the
// sqlite3 library alone needs for the same work in the same run: the quick
// check and the same SELECT by column names in stored order, every value
// copied out as text; and a copy of the template, the INSERTs in one
// transaction, fsync and rename. Also the import of a 10,000-line ".3DB".
//
//   bench_driverdb [folder [open rounds [save rounds]]]
// folder: where to work (default /tmp), e.g. a tmpfs to compare the work
// without the disk's flush times. Each round runs two runs a side in
// mirrored order, and a figure is the median over the rounds.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Paired.h"
#include "driverdb/DriverDbFile.h"
#include "base/Messages.h"

using namespace ferrolyn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCards = 10000;
// An open takes a few milliseconds and a save tens: enough rounds of each
// that the median moves by no more than a few hundredths between runs of
// the program on a machine that other work shares.
constexpr int kOpenRounds = 61;
constexpr int kSaveRounds = 15;
constexpr int kImportRuns = 15;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<CardRecord> MakeCards() {
    std::vector<CardRecord> cards;
    for (int i = 0; i < kCards; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "0020%05X", i);
        cards.push_back({id, std::to_string(i), "0042", "Driver " + std::to_string(i), "Haulage North", "Bay 3"});
    }
    return cards;
}

// sqlite3 alone, the work an open must do: the file checked whole (a
// damaged page reads as fewer rows), then every row in stored order into
// six strings, kept as a document keeps them. The rows go to the caller, as
// the open's cards do, so that neither side's time includes freeing them.
using RawRows = std::vector<std::array<std::string, 6>>;
size_t RawOpen(const std::string& path, RawRows& all) {
    sqlite3* db = nullptr;
    size_t rows = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        bool intact = false;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(st, 0);
            intact = t && std::string(reinterpret_cast<const char*>(t)) == "ok";
        }
        sqlite3_finalize(st);
        st = nullptr;
        if (intact && sqlite3_prepare_v2(db, "SELECT id_number, hid_num, pin, field_1, field_2, field_3 FROM card_reader "
                                             "ORDER BY rowid", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::array<std::string, 6>& fields = all.emplace_back();
                for (int c = 0; c < 6; ++c) {
                    const auto* t = sqlite3_column_text(st, c);
                    fields[static_cast<size_t>(c)].assign(t ? reinterpret_cast<const char*>(t) : "",
                                                          static_cast<size_t>(sqlite3_column_bytes(st, c)));
                }
                ++rows;
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// sqlite3 alone: copy, INSERTs in one transaction, fsync, rename.
bool RawSave(const std::string& templ, const std::string& target, const std::vector<CardRecord>& cards) {
    const std::string temp = target + ".tmp";
    std::filesystem::copy_file(templ, temp, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(temp.c_str(), &db) == SQLITE_OK;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db,
                                  "INSERT INTO card_reader (id_number, hid_num, pin, field_1, field_2, field_3) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                  -1, &st, nullptr) == SQLITE_OK;
    for (const CardRecord& c : cards) {
        if (!ok) break;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, c.idNumber.data(), static_cast<int>(c.idNumber.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, std::atoll(c.hidNum.c_str()));
        sqlite3_bind_int64(st, 3, std::atoll(c.pin.c_str()));
        sqlite3_bind_text(st, 4, c.field1.data(), static_cast<int>(c.field1.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 5, c.field2.data(), static_cast<int>(c.field2.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 6, c.field3.data(), static_cast<int>(c.field3.size()), SQLITE_STATIC);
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

int main(int argc, char** argv) {
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    const std::string templ = std::string(FERROLYN_BINARY_DIR) + "/Default_DriverDB.dat";
    std::string pattern = std::string(argc > 1 ? argv[1] : "/tmp") + "/ferrolyn-bench-ddb-XXXXXX";
    const int openRounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : kOpenRounds;
    const int saveRounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : kSaveRounds;
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string folder = pattern.c_str();
    const std::string file = folder + "/cards.tw4ddb";
    const std::string rawFile = folder + "/raw.tw4ddb";
    const std::vector<CardRecord> cards = MakeCards();

    FileServices services;
    services.templatePath = templ;
    const auto save = [&] {
        return bench::TimeSeconds([&] {
            if (!SaveDriverDb(cards, file, services)) std::fprintf(stderr, "save failed\n");
        });
    };
    const auto rawSave = [&] {
        return bench::TimeSeconds([&] {
            if (!RawSave(templ, rawFile, cards)) std::fprintf(stderr, "raw save failed\n");
        });
    };
    // Both sides read the file the tool saved; what they read is freed
    // after the clock stops.
    const auto open = [&] {
        std::vector<CardRecord> read;
        std::string error;
        return bench::TimeSeconds([&] {
            if (!LoadDriverDb(file, read, error) || read.size() != cards.size()) std::fprintf(stderr, "open failed\n");
        });
    };
    const auto rawOpen = [&] {
        RawRows rows;
        return bench::TimeSeconds([&] {
            if (RawOpen(file, rows) != cards.size()) std::fprintf(stderr, "raw open failed\n");
        });
    };

    // An untimed pass of each warms the caches and the allocator alike.
    save();
    rawSave();
    open();
    rawOpen();
    bench::Paired saves, opens;
    for (int round = 0; round < saveRounds; ++round) bench::MirroredRound(saves, round, save, rawSave);
    for (int round = 0; round < openRounds; ++round) bench::MirroredRound(opens, round, open, rawOpen);

    std::vector<double> import;
    std::string text;
    for (const CardRecord& c : cards)
        text += c.idNumber + "," + c.field1 + "," + c.field2 + "," + c.field3 + "," + c.pin + "," + c.hidNum + "\r\n";
    const std::string old = folder + "/cards.3DB";
    std::ofstream(old, std::ios::binary) << text;
    for (int run = 0; run < kImportRuns; ++run) {
        auto t0 = Clock::now();
        std::vector<CardRecord> read;
        std::string error;
        if (!Import3dbFile(old, read, error) || read.size() != cards.size()) std::fprintf(stderr, "import failed\n");
        import.push_back(Ms(Clock::now() - t0));
    }
    std::filesystem::remove_all(folder);

    const auto ms = [](double seconds) { return seconds * 1000; };
    std::printf("driver database: %d cards; open %d rounds, save %d rounds, each of two runs a side in mirrored order "
                "with sqlite3 alone (medians of the rounds)\n",
                kCards, openRounds, saveRounds);
    std::printf("open:                 %8.2f ms   sqlite3 alone %8.2f ms   ratio %.3f\n", ms(opens.Tool()),
                ms(opens.Baseline()), opens.Ratio());
    std::printf("save:                 %8.2f ms   sqlite3 alone %8.2f ms   ratio %.3f\n", ms(saves.Tool()),
                ms(saves.Baseline()), saves.Ratio());
    std::printf("import of a .3DB:     %8.2f ms   (%d lines, median of %d runs)\n", bench::Paired::Median(import), kCards,
                kImportRuns);
    bench::Row("driver database open", bench::Fixed(ms(opens.Tool()), "ms", 2),
               bench::Fixed(ms(opens.Baseline()), "ms", 2), opens.Ratio(), 1.25);
    bench::Row("driver database save", bench::Fixed(ms(saves.Tool()), "ms", 2),
               bench::Fixed(ms(saves.Baseline()), "ms", 2), saves.Ratio(), 0);
    bench::PrintRatio(std::max(opens.Ratio(), saves.Ratio()));
    return 0;
}
