// Damaged ".LGX" files: every truncation, every byte set to 00 and FF and a
// fixed stream of random changes. Under the sanitizers a read past the input
// is a report; here each input either imports or gives a message.
#include <gtest/gtest.h>

#include "FuzzLoop.h"
#include "LgxFixture.h"
#include "translations/LgxImport.h"

namespace ferrolyn {
namespace {

TEST(LgxFuzzTest, DamagedFilesImportOrGiveAMessage) {
    test::LgxFixture fixture;
    fixture.entries = 24;
    fixture.characterSet = 5;
    fixture.texts[1] = "\xc4\xe3\xba\xc3";
    fixture.texts[3] = std::string(250, '\xb0');
    fixture.texts[20] = "abc";
    const std::string good = fixture.Bytes();
    TranslationData base;
    for (uint16_t id = 1; id <= 40; ++id) base.entries.push_back({id, "message", id % 2 ? "Press SET key" : "Printing", ""});
    int imported = 0, refused = 0;
    test::ForEachDamagedCopy(std::vector<uint8_t>(good.begin(), good.end()), 0x1a9u, 3000,
                             [&](const std::vector<uint8_t>& bytes) {
        // An exact heap copy, so a read past the end is a sanitizer report.
        std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        LgxFile file;
        std::string error;
        if (ParseLgx(std::string_view(copy.get(), bytes.size()), "f.lgx", file, error)) {
            ASSERT_TRUE(error.empty());
            ASSERT_LE(file.texts.size(), 4575u);
            ASSERT_LT(file.characterSet, 6);
            TranslationData data = base;
            ApplyLgx(file, data);
            ASSERT_EQ(data.entries.size(), base.entries.size());
            ++imported;
        } else {
            ASSERT_FALSE(error.empty());
            ++refused;
        }
    });
    EXPECT_GT(imported, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace ferrolyn
