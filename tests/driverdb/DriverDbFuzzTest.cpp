// Damaged input of every kind the driver database reads: the clipboard
// block, ".3DB" text, raw card data and database files. Run under the
// sanitizers, these catch any read past the input; here they check that
// every result stays within what the input could give.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "DocumentTestSupport.h"
#include "driverdb/CardClipboard.h"
#include "driverdb/DriverDbFile.h"
#include "driverdb/HidCardData.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

// Exact buffers on the heap, so that a read past the end is a sanitizer report.
std::vector<std::string> DecodeExact(const std::string& bytes) {
    // An empty input still gets a one-byte buffer, but the size passed stays zero, so the decoder
    // is told there is nothing to read.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return DecodeCardBlock(copy.get(), bytes.size());
}

// Applies one to eight random edits: overwrite a byte, insert one, erase up to 16 bytes from a
// point (erase stops at the string's end), or cut the string there. On an empty string only the
// insert can act.
std::string Mutate(std::string s, std::mt19937& rng) {
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        const unsigned op = rng() % 4;
        const size_t at = s.empty() ? 0 : rng() % s.size();
        // About one byte in four is drawn from pipe, comma, CR, LF and NUL; the rest are spread
        // over all 256 values.
        const char byte = static_cast<char>(rng() % 4 == 0 ? "|,\r\n\0"[rng() % 5] : rng() % 256);
        if (op == 0 && !s.empty()) s[at] = byte;
        else if (op == 1) s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), byte);
        else if (op == 2 && !s.empty()) s.erase(at, 1 + rng() % 16);
        else if (!s.empty()) s = s.substr(0, at);
    }
    return s;
}

// Builds a valid clipboard block from three cards through CopyCards, with empty fields and
// multi-byte UTF-8 text, so every mutation starts from real input.
std::string Block() {
    std::vector<CardRecord> cards = {CardRecord::FromText("002070001,1,1234,John,,Bay 3"),
                                     CardRecord::FromText("1A2B,0,0042,,x,"),
                                     CardRecord::FromText("ABC,7,0007,\xc3\xa9t\xc3\xa9,\xf0\x9f\x98\x80,z")};
    auto b = CopyCards(cards, {0, 1, 2}).block;
    return std::string(b.begin(), b.end());
}

TEST(DriverDbFuzzTest, ClipboardBlockTruncationsAndMutations) {
    const std::string block = Block();
    for (size_t n = 0; n <= block.size(); ++n) {
        auto records = DecodeExact(block.substr(0, n));
        // No prefix can yield more records than the three encoded.
        EXPECT_LE(records.size(), 3u);
    }
    std::mt19937 rng(28);
    for (int i = 0; i < 20000; ++i) {
        const std::string input = Mutate(block, rng);
        // Worked bound: a 21-byte input holds 10 whole UTF-16 units, so at most 30 bytes of text
        // may come out across all records.
        size_t total = 0;
        for (const std::string& r : DecodeExact(input)) {
            // No record comes back as an empty string, however the block was damaged.
            EXPECT_FALSE(r.empty());
            total += r.size();
        }
        // UTF-8 of at most three bytes per UTF-16 unit read.
        EXPECT_LE(total, input.size() / 2 * 3);
    }
}

TEST(DriverDbFuzzTest, Import3dbAndCardData) {
    // CRLF and LF line ends, a line with empty leading fields and eight fields, a two-field line,
    // and a line of high bytes.
    const std::string text = "ABC123,John,Smith,,12,4660\r\n,,7F00,a,b,c,123,5\n1A2B,Ann\n\xe9\x81,\x9d\n";
    for (size_t n = 0; n <= text.size(); ++n) {
        // Prefixes cut lines and fields anywhere; even so, no imported card may have an empty ID.
        for (const CardRecord& c : Import3db(text.substr(0, n))) EXPECT_FALSE(c.idNumber.empty());
        HidCardData d = DecodeCardData(text.substr(0, n));
        EXPECT_GE(d.card, 0);
    }
    std::mt19937 rng(6143);
    for (int i = 0; i < 20000; ++i) {
        const std::string input = Mutate(text, rng);
        for (const CardRecord& c : Import3db(input)) EXPECT_LE(c.ToText().size(), input.size() * 3 + 9);  // commas and a padded PIN
        HidCardData d = DecodeCardData(input);
        // Ranges the decoder keeps for any input: facility within one byte, card never negative,
        // header only 2 or 3.
        EXPECT_TRUE(d.facility >= 0 && d.facility <= 255);
        EXPECT_TRUE(d.card >= 0);
        EXPECT_TRUE(d.header == 2 || d.header == 3);
    }
}

// Saves 200 cards through the template, then reloads truncated and byte-flipped copies; each load
// must succeed with a bounded count or fail with an error text.
TEST(DriverDbFuzzTest, LoaderSurvivesDamagedDatabases) {
    test::ScratchFolder folder;
    RecordingMessageBackend messages;
    ScopedMessageBackend scope(&messages);
    FileServices services;
    services.templatePath = std::string(FERROLYN_BINARY_DIR) + "/Default_DriverDB.dat";
    std::vector<CardRecord> cards;
    for (int i = 0; i < 200; ++i) cards.push_back(CardRecord::FromText(std::to_string(i) + ",1,0001,a,b,c"));
    const std::string good = folder.File("good.tw4ddb");
    ASSERT_TRUE(SaveDriverDb(cards, good, services));
    const std::string bytes = test::FileBytes(good);
    const std::string bad = folder.File("bad.tw4ddb");
    auto load = [&](const std::string& content) {
        { std::ofstream(bad, std::ios::binary | std::ios::trunc) << content; }
        std::vector<CardRecord> read;
        std::string error;
        if (LoadDriverDb(bad, read, error)) EXPECT_LE(read.size(), 1000u);
        else EXPECT_FALSE(error.empty());
    };
    // Every length below 128 bytes, then every 509th (128, 637, 1146, ...); the full length is
    // left out, being the good file.
    for (size_t n = 0; n < bytes.size(); n += n < 128 ? 1 : 509) load(bytes.substr(0, n));
    std::mt19937 rng(6144);
    for (int i = 0; i < 400; ++i) {
        std::string damaged = bytes;
        const int flips = 1 + static_cast<int>(rng() % 6);
        for (int f = 0; f < flips; ++f) damaged[rng() % damaged.size()] = static_cast<char>(rng() % 256);
        load(damaged);
    }
}

}  // namespace
}  // namespace ferrolyn
