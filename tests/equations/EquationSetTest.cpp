/*
 * Checks how an equation set becomes file bytes and comes back: the stored layout of the golden
 * "Pumps" set, what the header decides when reading, which damaged inputs are refused and where,
 * how previous-generation files are converted, and what a failed save leaves behind. Byte-level
 * cases go through StoreEquationSetBytes and LoadEquationSetBytes, and the latter throws
 * ArchiveError with an offset on bad input. File-level cases go through SaveEquationSetFile and
 * LoadEquationSetFile, which report through a result and through the message backend that the
 * fixture records. Each fixture test works in its own temporary folder, which is removed
 * afterwards.
 */
#include "equations/EquationSet.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "EquationTestSupport.h"
#include "Sha256.h"
#include "model/LegacyCodeTables.h"
#include "platform/Archive.h"
#include "base/Messages.h"

namespace ferrolyn::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives each test a scratch folder and captures every message the code under test shows, so a test
// can assert that none appeared, or exactly which ones did.
class EquationSetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep the folder apart from other tests and from
        // parallel runs. The eqx_old folder is named like the old extension so that one test can
        // show only a file's own extension triggers conversion.
        folder_ = std::filesystem::temp_directory_path() /
                  ("eqset-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_ / "eqx_old");
    }
    void TearDown() override {
        // remove_all also clears whatever a failed save or the test itself left inside.
        std::filesystem::remove_all(folder_);
    }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    static void Write(const std::string& path, const Bytes& b) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
    }
    static Bytes Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        // Reads the whole file as bytes; a missing file gives an empty vector.
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }

    std::filesystem::path folder_;
    // Members are built in declaration order, so the recorder exists before scoped_ is built from
    // its address, and it is destroyed only after scoped_.
    RecordingMessageBackend messages_;
    ScopedMessageBackend scoped_{&messages_};
};

TEST_F(EquationSetFiles, PumpsGolden) {
    // The first eight bytes are the header's id and version fields. They are followed by the
    // format's name as a NUL-terminated text.
    const Bytes b = StoreEquationSetBytes(PumpsSet());
    ASSERT_EQ(b.size(), 440u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0x69, 0x77, 0, 0, 0x0A, 0xD7, 0x23, 0x3C}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8])), "TarnwickIV EquationSet(.EQ4)");
    // The hash covers everything from byte 74 on, so any change in how lines are stored shows here
    // even when the header still matches.
    EXPECT_EQ(Sha256Hex(Tail(b, 74)), "4573e32cbcfad835a1e1ace85305973708e799e71c5c994f13bcdeaaaa7625cf");

    ASSERT_TRUE(SaveEquationSetFile(Path("pumps.tw4equ"), PumpsSet(), nullptr));
    EquationSet loaded;
    const EquationLoadResult r = LoadEquationSetFile(Path("pumps.tw4equ"), BuiltTemplate::Dict(), loaded);
    ASSERT_TRUE(r.ok) << r.error;
    // A current-layout file loads without conversion. Storing what was loaded gives the same bytes
    // back, so no field is lost or altered on the way.
    EXPECT_FALSE(r.converted);
    EXPECT_EQ(loaded.Name(), "Pumps");
    ASSERT_EQ(loaded.Lines().size(), 4u);
    EXPECT_EQ(loaded.Lines()[0].displayText, ";  check pumps");
    EXPECT_EQ(loaded.Lines()[2].disabled, 1);
    EXPECT_EQ(StoreEquationSetBytes(loaded), b);
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(EquationSetFiles, NameIsStoredInThirtyTwoBytes) {
    EquationSet set = PumpsSet();
    set.SetName("0123456789012345678901234567890123456789");
    set.SetDisableAllInitially(true);
    EquationSet loaded;
    // The same loaded set is reused for both loads; each load must replace the name and the
    // option.
    LoadEquationSetBytes(StoreEquationSetBytes(set), loaded);
    EXPECT_EQ(loaded.Name(), "01234567890123456789012345678901");
    EXPECT_TRUE(loaded.DisableAllInitially());
    // As UTF-8 this name takes 16 bytes (é takes two, € three), so it fits whole, unlike the
    // 40-character name cut to its first 32.
    set.SetName("Préparation €");
    LoadEquationSetBytes(StoreEquationSetBytes(set), loaded);
    EXPECT_EQ(loaded.Name(), "Préparation €");
}

// Writes id into bytes 0–3 and versionBits into bytes 4–7, least significant byte first, and
// leaves the rest of the file unchanged.
Bytes WithHeader(Bytes b, std::uint32_t id, std::uint32_t versionBits) {
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<std::uint8_t>(id >> (8 * i));
        b[4 + i] = static_cast<std::uint8_t>(versionBits >> (8 * i));
    }
    return b;
}

TEST_F(EquationSetFiles, VersionZeroConvertsTheOlderLayout) {
    EquationSet old;
    // The same stored bytes are read twice and differ only in the version field. Every difference
    // in what comes back is therefore the version-zero conversion: target 45 and its operand
    // change, target 41 does not.
    old.Append(MakeLine(45, 3, {{43 * 256 + 2, 5, 0}}));
    old.Append(MakeLine(41, 38, {{1, 2, 0}}));
    const Bytes stored = StoreEquationSetBytes(old);
    EquationSet v0, current;
    LoadEquationSetBytes(WithHeader(stored, 0x7767, 0), v0);
    LoadEquationSetBytes(WithHeader(stored, 0x7767, std::bit_cast<std::uint32_t>(0.01f)), current);
    EXPECT_EQ(v0.Lines()[0].target, 85);
    EXPECT_EQ(v0.Lines()[0].operand[0], 21250);
    EXPECT_EQ(v0.Lines()[1].target, 41);
    EXPECT_EQ(current.Lines()[0].target, 45);
    EXPECT_EQ(current.Lines()[0].operand[0], 43 * 256 + 2);
}

TEST_F(EquationSetFiles, WrongIdAndDamageAreRefusedAndChangeNothing) {
    const Bytes good = StoreEquationSetBytes(PumpsSet());
    struct Case { const char* name; Bytes bytes; std::size_t offset; };
    Bytes trailing = good;
    trailing.push_back(0);
    // The cases are another id (reported at 0), a file cut to 73 bytes (reported at 41), a count
    // byte raised to 200 (reported at that byte) and one extra byte (reported at the old end of
    // the file).
    const Case cases[] = {
        {"id", WithHeader(good, 0x7759, std::bit_cast<std::uint32_t>(0.01f)), 0},
        {"short header", Bytes(good.begin(), good.begin() + 73), 41},
        {"count", [&] { Bytes b = good; b[74 + 33 + 4] = 200; return b; }(), 74 + 33 + 4},
        {"trailing byte", trailing, good.size()},
    };
    for (const Case& c : cases) {
        // Each load goes into a set that already holds Pumps' 4 lines, to show that a refused load
        // leaves its target untouched.
        EquationSet set = PumpsSet();
        try {
            LoadEquationSetBytes(c.bytes, set);
            ADD_FAILURE() << c.name;
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.Offset(), c.offset) << c.name << ": " << e.what();
        }
        EXPECT_EQ(set.Lines().size(), 4u) << c.name;
        // The file reader reports the same damage through a failed result whose error text names
        // the offset, rather than by throwing.
        Write(Path("bad.tw4equ"), c.bytes);
        const EquationLoadResult r = LoadEquationSetFile(Path("bad.tw4equ"), BuiltTemplate::Dict(), set);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find("at offset"), std::string::npos) << c.name;
    }
    EquationSet set;
    EXPECT_FALSE(LoadEquationSetFile(Path("missing.tw4equ"), BuiltTemplate::Dict(), set).ok);
}

TEST_F(EquationSetFiles, PreviousGenerationFilesAreConverted) {
    // The same register in the previous generation's coding and in its current translation. A
    // non-zero translation is needed so a translated operand can be told from an untranslated one.
    const std::uint32_t legacy = MakeLegacyRegister(0, 4, 10, 5, 77);
    const std::uint32_t translated = TranslateLegacyRegister(legacy, true, BuiltTemplate::Dict());
    ASSERT_NE(translated, 0u);
    EquationSet old;
    old.Append(Comment(";  old set"));
    // The alarm line is in the old layout, with its number 4 as the first operand. The old lines
    // are written with the current writer, so only the file's extension marks them as old.
    old.Append(MakeLine(82, 0, {{4, 2, 6}, {double(legacy), 4, 0}}));
    old.Append(MakeLine(3, 1, {{double(legacy), 4, 15}, {0, 4, 0}}));
    const Bytes bytes = StoreEquationSetBytes(old);

    // Upper- and lower-case extensions both count as the previous generation.
    for (const char* name : {"OLD.EQX", "old.eqx"}) {
        Write(Path(name), bytes);
        EquationSet set;
        // Cleared each round so that the single expected message belongs to this load.
        messages_.Clear();
        const EquationLoadResult r = LoadEquationSetFile(Path(name), BuiltTemplate::Dict(), set);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.converted);
        const CEquation& alarm = set.Lines()[1];
        // The alarm's number moves from its first operand into index, the first operand then holds
        // 1.0, and register references come back translated.
        EXPECT_EQ(alarm.index, 4);
        EXPECT_EQ(alarm.operand[0], 1.0);
        EXPECT_EQ(alarm.operand[1], translated);
        EXPECT_EQ(set.Lines()[2].operand[0], translated);
        EXPECT_EQ(set.Lines()[2].operand[1], 0.0);
        EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"Issue converting operand 1 in equation 2."});
    }
    // Only the extension decides: a current file in a folder named like the
    // old extension is not retranslated.
    Write(Path("eqx_old/set.tw4equ"), bytes);
    EquationSet set;
    const EquationLoadResult r = LoadEquationSetFile(Path("eqx_old/set.tw4equ"), BuiltTemplate::Dict(), set);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.converted);
    // Loaded without conversion, the operand keeps the old register number.
    EXPECT_EQ(set.Lines()[2].operand[0], legacy);
}

TEST_F(EquationSetFiles, FailedSaveLeavesTheTargetAndNoTemporary) {
    // A target that cannot be replaced (a folder with something in it) makes
    // the final rename fail after the whole file was written.
    const std::string target = Path("busy.tw4equ");
    std::filesystem::create_directories(folder_ / "busy.tw4equ" / "inside");
    std::string error;
    // The save fails with an error text, and the folder in the way keeps its contents. No regular
    // file is left in the scratch folder, so nothing written before the rename remains.
    EXPECT_FALSE(SaveEquationSetFile(target, PumpsSet(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "busy.tw4equ" / "inside"));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.is_regular_file();
    EXPECT_EQ(files, 0);
    // A save into a folder that does not exist fails as well.
    EXPECT_FALSE(SaveEquationSetFile(Path("missing/x.tw4equ"), PumpsSet(), &error));
}

// FindTargetLine gives the 1-based position of the first matching line among non-comment lines, or
// 0 if none matches. For comment, (0,3), (2,3), (0,3) it gives 1 for (0,3), 2 for (2,3) and 0 for
// (0,4).
TEST(EquationSet, FindTargetLineCountsNonCommentLines) {
    EquationSet set;
    set.Append(Comment(";  c"));
    set.Append(MakeLine(0, 3, {{1, 2, 0}}));
    set.Append(MakeLine(2, 3, {{1, 2, 0}}));
    set.Append(MakeLine(0, 3, {{1, 2, 0}}));
    EXPECT_EQ(set.FindTargetLine(0, 3), 1);
    EXPECT_EQ(set.FindTargetLine(2, 3), 2);
    EXPECT_EQ(set.FindTargetLine(0, 4), 0);
    // Erasing the first (0,3) leaves comment, (2,3), (0,3), so the remaining (0,3) is now the
    // second non-comment line.
    set.MutableLines().erase(set.MutableLines().begin() + 1);
    EXPECT_EQ(set.FindTargetLine(0, 3), 2);
}

}  // namespace
}  // namespace ferrolyn::test
