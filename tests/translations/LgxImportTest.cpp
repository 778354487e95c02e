// The previous generation's translation file: header checks, the character
// sets, the entry bounds and the pairing of literal numbers with prompts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "DocumentTestSupport.h"
#include "LgxFixture.h"
#include "base/Messages.h"
#include "translations/LegacyLiteralList.h"
#include "translations/LgxImport.h"
#include "translations/TranslationFile.h"

namespace ferrolyn {
namespace {

using test::LgxFixture;
using test::ScratchFolder;

// Checks ImportLgx on files written by LgxFixture. It covers which headers and lengths are refused
// and with what exact text, and how short, missing, FIFO, oversized and cut files are handled. It
// also covers how each character set decodes and how literal numbers reach the template's prompts
// by their English text. Each import starts from a fresh copy of the template's prompts, loaded
// once per process, after the fixture's file is rewritten at one path. A query per literal on the
// template serves as the reference for where every translation should land.
const std::string kVersionText =
    "This file is from an unsupported version of Ferrolyn.NET.\nPlease convert file using Ferrolyn.NET revision "
    "11.25 or newer, then trying again.";
// Expected when any entry's length byte exceeds 250; the fixture writes a text's size as that
// byte, so a 251-byte text gives 251.
const std::string kTooLongText =
    "One or more translations has greater than 250 characters.  Please remove/edit that line in Ferrolyn 3 and "
    "retry opening this file.";

class LgxImportTest : public ::testing::Test {
protected:
    // The template's prompts, as a new document holds them.
    static const TranslationData& Template() {
        // Built once on first use and shared by every test; a failed load shows up as a failure in
        // whichever test reaches it first.
        static TranslationData data = [] {
            TranslationData d;
            RecordingMessageBackend quiet;
            ScopedMessageBackend scope(&quiet);
            EXPECT_TRUE(LoadTranslationFile(d, test::TemplatePath(), test::TestServices()).loaded);
            return d;
        }();
        return data;
    }
    // Imports the fixture into a copy of the template's prompts.
    bool Import(const LgxFixture& fixture, TranslationData& data, std::string& error) {
        const std::string path = folder_.File("site.LGX");
        fixture.Write(path);
        // Reset before each import so translations from an earlier import in the same test cannot
        // carry over.
        data = Template();
        return ImportLgx(path, data, error);
    }
    // Matches by folded English, so "press set key" collects the translations of both letter-case
    // variants of that prompt, in entry order.
    std::vector<std::string> UsersWithEnglish(const TranslationData& data, const std::string& folded) {
        std::vector<std::string> users;
        for (auto& e : data.entries)
            if (FoldNoCase(e.english) == folded) users.push_back(e.user);
        return users;
    }
    size_t Translated(const TranslationData& data) {
        size_t n = 0;
        for (auto& e : data.entries) n += !e.user.empty();
        return n;
    }

    ScratchFolder folder_;
};

TEST_F(LgxImportTest, VersionCharacterSetAndLengthBounds) {
    struct Case {
        const char* what;
        std::function<void(LgxFixture&)> change;
        std::string error;  // empty: imports
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Character set 0x105 is written as low byte 05 and high byte 01, read as 261 and refused,
    // although 5 alone is a valid set; the 251-byte text sits at entry 4000, so the length check
    // must reach late entries.
    const Case cases[] = {
        {"11.25 imports", [](LgxFixture&) {}, ""},
        {"11.24", [](LgxFixture& f) { f.version[0] = 0x0a, f.version[1] = 0xd7, f.version[2] = 0x33; }, kVersionText},
        {"NaN", [&](LgxFixture& f) { f.SetVersion(nan); }, kVersionText},
        {"a text of 250 bytes", [](LgxFixture& f) { f.texts[7] = std::string(250, 'x'); }, ""},
        {"a text of 251 bytes", [](LgxFixture& f) { f.texts[4000] = std::string(251, 'x'); }, kTooLongText},
        {"character set 6", [](LgxFixture& f) { f.characterSet = 6; },
         "This file names an unknown character set (6)."},
        {"character set 0x0105", [](LgxFixture& f) { f.characterSet = 0x105; },
         "This file names an unknown character set (261)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LgxFixture fixture;
        fixture.texts[1] = "Appuyez sur SET";
        c.change(fixture);
        TranslationData data;
        std::string error;
        const bool ok = Import(fixture, data, error);
        EXPECT_EQ(ok, c.error.empty());
        EXPECT_EQ(error, c.error);
        if (!ok) continue;
        EXPECT_EQ(UsersWithEnglish(data, "press set key"), (std::vector<std::string>{"Appuyez sur SET", "Appuyez sur SET"}));
    }
}

TEST_F(LgxImportTest, ShortOrCutFiles) {
    TranslationData data = Template();
    std::string error;
    // Shorter than the header.
    const std::string path = folder_.File("short.lgx");
    // 100 bytes is under the 113-byte header the fixture writes, so the file is refused as
    // invalid.
    std::ofstream(path, std::ios::binary) << std::string(100, '\0');
    EXPECT_FALSE(ImportLgx(path, data, error));
    EXPECT_EQ(error, path + " does not appear to be a valid Tarnwick data file... aborting.");
    EXPECT_FALSE(ImportLgx(folder_.File("missing.lgx"), data, error));
    EXPECT_EQ(error, folder_.File("missing.lgx") + " not found.");
    // A FIFO without a writer: refused at once, never waited on.
    const std::string pipe = folder_.File("pipe.lgx");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer appears, so this test would hang if the
    // import opened it without checking its type first.
    EXPECT_FALSE(ImportLgx(pipe, data, error));
    EXPECT_EQ(error, pipe + " is not a regular file.");
    // Only the entries are read: bytes after them, however many, are not.
    {
        LgxFixture longer;
        longer.texts[1] = "Pulse SET";
        const std::string sparse = folder_.File("sparse.lgx");
        longer.Write(sparse);
        // Extends the file with zeros to 50 GiB (50 << 30 bytes); the import must still succeed,
        // which it could not do in reasonable time or memory if it read the whole file.
        std::filesystem::resize_file(sparse, std::uintmax_t{50} << 30);
        data = Template();
        ASSERT_TRUE(ImportLgx(sparse, data, error)) << error;
        EXPECT_EQ(UsersWithEnglish(data, "press set key"), (std::vector<std::string>{"Pulse SET", "Pulse SET"}));
    }

    // Cut after entry 9, and inside entry 10's text: entries up to 9 count.
    LgxFixture fixture;
    fixture.texts[1] = "Pulse SET";
    fixture.texts[9] = "PIN incorrecto";
    fixture.texts[10] = "Acceso denegado";
    std::string bytes = fixture.Bytes();
    size_t end = kLgxHeaderSize;
    // Steps over entries 0 to 9 by their length bytes. The eight empty ones add 1 byte each,
    // "Pulse SET" adds 10 and "PIN incorrecto" adds 15, so end is the header size plus 33. The
    // cast keeps length bytes above 127 from turning negative.
    for (int i = 0; i <= 9; ++i) end += 1 + static_cast<unsigned char>(bytes[end]);
    // The first cut ends exactly after entry 9. The second also keeps entry 10's length byte and 3
    // of its 15 text bytes, and that partial entry must be dropped whole.
    for (size_t cut : {end, end + 4}) {
        std::ofstream(path, std::ios::binary) << bytes.substr(0, cut);
        data = Template();
        ASSERT_TRUE(ImportLgx(path, data, error)) << error;
        EXPECT_EQ(UsersWithEnglish(data, "invalid pin"), std::vector<std::string>(UsersWithEnglish(data, "invalid pin").size(), "PIN incorrecto"));
        EXPECT_EQ(std::count_if(data.entries.begin(), data.entries.end(), [](auto& e) { return e.user == "Acceso denegado"; }), 0);
        EXPECT_GT(Translated(data), 0u);
    }
}

TEST_F(LgxImportTest, CharacterSetsDecodeTheirOwnPages) {
    struct Case {
        int characterSet;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {5, "\xc4\xe3\xba\xc3", "你好"},
        {2, "\xc4\xe0", "Да"},
        {1, "\x84\xa0", "Да"},
        {0, "\x50\x72\xea\x74", "Prêt"},
        {3, "\x8a\xe8", "Šč"},
        {4, "\xc3\xe5\xe9\xe1", "Γεια"},
        // Bytes the page leaves undefined become U+FFFD, never dropped.
        {0, "A\x81" "B", "A\xEF\xBF\xBD" "B"},
        {4, "\xaa", "\xEF\xBF\xBD"},
        {5, "\x81", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeLgxText(c.bytes, c.characterSet), c.text);
        LgxFixture fixture;
        fixture.characterSet = c.characterSet;
        fixture.texts[2] = c.bytes;  // "Printing"
        TranslationData data;
        std::string error;
        ASSERT_TRUE(Import(fixture, data, error)) << error;
        // The header's character set is kept in the document as well as used for decoding.
        EXPECT_EQ(data.characterSet, c.characterSet);
        EXPECT_EQ(UsersWithEnglish(data, "printing"), std::vector<std::string>{c.text});
    }
}

TEST_F(LgxImportTest, PairingFollowsTheEnglishText) {
    // Literal 1 reaches both "Press SET key" rows of the template (two
    // letter cases) and no other prompt.
    LgxFixture fixture;
    // The literal is split after \xfc because a hex escape takes every following hex digit and c
    // would join it; the same reason splits "A\x81" "B" above.
    fixture.texts[1] = "Dr\xfc" "cken Sie SET";  // Windows-1252 bytes
    TranslationData data;
    std::string error;
    ASSERT_TRUE(Import(fixture, data, error)) << error;
    // Exactly two rows: literal 1 must reach no prompt but those whose English folds to "press set
    // key".
    EXPECT_EQ(Translated(data), 2u);
    EXPECT_EQ(UsersWithEnglish(data, "press set key"), (std::vector<std::string>{"Drücken Sie SET", "Drücken Sie SET"}));

    // A text that several literal numbers share keeps the last non-empty
    // translation; an empty one later does not clear it.
    std::vector<int> shared;
    for (int i = 0; i < kLegacyLiteralCount; ++i)
        if (std::string(LegacyLiteralList[i]) == "No") shared.push_back(i);
    // A third sharing literal is left empty; coming after the two set ones, it checks that an
    // empty text does not clear "Non".
    ASSERT_GE(shared.size(), 3u);
    fixture.texts.clear();
    fixture.texts[shared[0]] = "Nein";
    fixture.texts[shared[1]] = "Non";
    ASSERT_TRUE(Import(fixture, data, error)) << error;
    const std::vector<std::string> no = UsersWithEnglish(data, "no");
    ASSERT_FALSE(no.empty());
    for (auto& u : no) EXPECT_EQ(u, "Non");

    // A literal with an apostrophe is looked up like any other.
    int apostrophe = -1;
    for (int i = 0; i < kLegacyLiteralCount && apostrophe < 0; ++i)
        if (std::string(LegacyLiteralList[i]) == "Driver's License Expired") apostrophe = i;
    ASSERT_GE(apostrophe, 0);
    fixture.texts.clear();
    fixture.texts[apostrophe] = "Permis expir\xe9";
    ASSERT_TRUE(Import(fixture, data, error)) << error;
    EXPECT_EQ(UsersWithEnglish(data, "driver's license expired"), std::vector<std::string>{"Permis expiré"});
}

TEST_F(LgxImportTest, EveryLiteralLandsWhereTheQueryWouldPutIt) {
    // Every literal translated: the in-memory pairing must give each prompt
    // what one query per literal on the template gives it.
    LgxFixture fixture;
    // Each literal gets a distinct text, "T0" upward, so a prompt's text names the literal that
    // reached it.
    for (int i = 0; i < kLegacyLiteralCount; ++i) fixture.texts[i] = "T" + std::to_string(i);
    TranslationData data;
    std::string error;
    ASSERT_TRUE(Import(fixture, data, error)) << error;

    std::map<int, std::string> expected;
    CDbSQLite db;
    ASSERT_TRUE(db.OpenReadOnly(test::TemplatePath()));
    // SQLite's NOCASE folds only ASCII letters, so this reference pairs literals with prompts by
    // ASCII-insensitive equality.
    auto st = db.CreateStatement("SELECT core_literals_id FROM core_literals WHERE english = ?1 COLLATE NOCASE");
    for (int i = 0; i < kLegacyLiteralCount; ++i) {
        st->Reset();
        // Literals are bound in file order, so a prompt reached by several literals ends with the
        // last one's text, matching the import's last-non-empty rule.
        st->Bind(1, LegacyLiteralList[i]);
        while (st->NextRow()) expected[st->GetInt(0)] = "T" + std::to_string(i);
    }
    size_t matched = 0;
    for (const TranslationEntry& e : data.entries) {
        auto it = expected.find(e.id);
        EXPECT_EQ(e.user, it == expected.end() ? std::string() : it->second) << e.id << " " << e.english;
        matched += it != expected.end();
    }
    EXPECT_GT(matched, 200u);
}

TEST_F(LgxImportTest, AReadOnlyFileImportsAndStaysAsItWas) {
    LgxFixture fixture;
    fixture.texts[3] = "Carte SVP";
    const std::string path = folder_.File("ro.lgx");
    fixture.Write(path);
    // Read-only permission: the import needs only to read, and the byte comparison below shows it
    // wrote nothing.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TranslationData data = Template();
    std::string error;
    ASSERT_TRUE(ImportLgx(path, data, error)) << error;
    EXPECT_EQ(UsersWithEnglish(data, "please card in"), std::vector<std::string>{"Carte SVP"});
    EXPECT_EQ(test::FileBytes(path), fixture.Bytes());
}

}  // namespace
}  // namespace ferrolyn
