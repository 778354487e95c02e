// The layout's own file and the previous generation's.
#include <gtest/gtest.h>

#include "BuiltTemplate.h"
#include "ReportSamples.h"
#include "Sandbox.h"
#include "Sha256.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Archive.h"
#include "platform/FileBytes.h"
#include "reports/ControllerReport.h"
#include "reports/ReportFile.h"

namespace ferrolyn {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Slice;

// Gives each test the built template's dictionary, which every LoadReportFile and OpenReportFile
// call here reads against.
class ReportFileTest : public testing::Test {
protected:
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
};

// Pins the writer's output: a 194-byte file, its first eight bytes, the 28 title bytes from
// kReportFileTitle at offset 8, the 17 bytes at 127 that lead into the CacheItem class name, and a
// SHA-256 of everything from offset 74 on, so any change to the stored format fails here.
TEST_F(ReportFileTest, DailyIsTheGoldenFileAndReadsBackIdentically) {
    const Bytes b = StoreReportFile(test::DailyLayout());
    ASSERT_EQ(b.size(), 194u);
    EXPECT_EQ(Slice(b, 0, 8), (Bytes{0x59, 0x77, 0, 0, 0x0A, 0xD7, 0x23, 0x3C}));
    EXPECT_EQ(Slice(b, 8, 28), Bytes(kReportFileTitle, kReportFileTitle + 28));
    EXPECT_EQ(Slice(b, 127, 17), (Bytes{0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00, 'C', 'a', 'c', 'h', 'e', 'I', 't', 'e', 'm'}));
    EXPECT_EQ(test::Sha256Hex(b.data() + 74, b.size() - 74),
              "af91bddc956917f766dc039c9ce6e5f78e640124381857ee265fc6ab0d2d40d6");

    // A current-format file must not be marked converted, and storing the loaded layout must give
    // back identical bytes, which shows that load and store mirror each other.
    ReportFileLayout back = LoadReportFile(b, dict);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_FALSE(back.converted);
    EXPECT_EQ(back.layout->Title(), "Daily");
    EXPECT_FALSE(back.layout->FormFeed());
    EXPECT_EQ(StoreReportFile(*back.layout), b);
}

// Every setting is moved off its default before the round trip through a real file, so a field
// that the writer drops or the reader skips would come back as its default and fail the
// comparison.
TEST_F(ReportFileTest, EverythingOfALayoutSurvivesSaveAndOpen) {
    test::Sandbox sandbox("reports-file");
    ReportLayout layout = test::DailyWithData(dict);
    layout.PageSize(132, 40);
    layout.Pages(3);
    layout.CharacterSet(4);
    layout.SetFormFeed(true);
    layout.SetTitle("Δελτίο φόρτωσης και άλλα πολλά λόγια");  // 36 characters
    const std::string path = sandbox.root + "/work/daily.tw4rep";
    std::string error;
    ASSERT_TRUE(SaveReportFile(layout, path, &error)) << error;
    ReportFileLayout back = OpenReportFile(path, dict);
    ASSERT_TRUE(back.ok()) << back.error;
    const ReportLayout& r = *back.layout;
    EXPECT_EQ(r.GetPageSize(), (ReportSize{132, 40}));
    // The extent is the page width by the page lines times the pages: 132 columns and 40 x 3 = 120
    // lines.
    EXPECT_EQ(r.GetExtent(), (ReportSize{132, 120}));
    EXPECT_EQ(r.GetCharacterSet(), 4);
    EXPECT_TRUE(r.FormFeed());
    EXPECT_EQ(r.Title(), "Δελτίο φόρτωσης και άλλα πολλά λ");  // 32 characters, each one Greek byte
    ASSERT_EQ(r.ItemCount(), layout.ItemCount());
    // Items are compared pairwise by index, so the loader must also keep the saved order.
    for (size_t i = 0; i < r.ItemCount(); ++i) {
        const CacheItem& a = *layout.Items()[i];
        const CacheItem& b = *r.Items()[i];
        EXPECT_EQ(b.line, a.line);
        EXPECT_EQ(b.column, a.column);
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.registerId, a.registerId);
        EXPECT_EQ(b.format, a.format);
        EXPECT_EQ(b.caption, a.caption);
        EXPECT_EQ(b.reference, a.reference);
        EXPECT_EQ(b.printCondition, a.printCondition);
        EXPECT_EQ(b.offsetFlag, a.offsetFlag);
        EXPECT_EQ(b.columnInfo, a.columnInfo);
        EXPECT_EQ(b.referenceInfo, a.referenceInfo);
    }
    // A title in the default set keeps its euro sign.
    layout.CharacterSet(0);
    layout.SetTitle("Preis €");
    // This round trip stays in memory, with no file, and checks only that the non-ASCII sign
    // survives store and load.
    EXPECT_EQ(LoadReportFile(StoreReportFile(layout), dict).layout->Title(), "Preis €");
}

TEST_F(ReportFileTest, PreviousGenerationFileIsConverted) {
    const Bytes old = test::OldReportFile({
        {1, 1, 2, 0, "%s", "TOTAL", 0, 0, 0},
        {1, 10, 0, 0x15020302, "%10.1f", "", 0x05020002, 2, 1},
    });
    // 739 = a 141-byte header (id, version, two 33-byte texts, four integers, a 33-byte title, a
    // 2-byte count, 16 skipped bytes) plus two 299-byte records.
    ASSERT_EQ(old.size(), 739u);
    ReportFileLayout r = LoadReportFile(old, dict);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.converted);
    ReportLayout& layout = *r.layout;
    EXPECT_TRUE(layout.FormFeed()) << "version 7 has no form-feed field";
    EXPECT_EQ(layout.Title(), "Old");
    ASSERT_EQ(layout.ItemCount(), 2u);
    EXPECT_EQ(layout.Items()[0]->caption, "TOTAL");
    const CacheItem& data = *layout.Items()[1];
    EXPECT_EQ(data.kind, kReportDataValue);
    EXPECT_EQ(data.offsetFlag, 1);
    EXPECT_EQ(data.registerId, 0x5210300Cu);  // Arm 2 Batch 2
    EXPECT_EQ(data.reference & 0x0FFFFFFF, 0x02100002u);
    EXPECT_EQ(data.printCondition, 2);
    EXPECT_EQ(data.caption, " 9999999.0");  // the template's maximum through "%10.1f"

    // Its controller file names arm 2 from 0, and reads back as row 12.
    ControllerReportBytes file = BuildControllerReport(layout, dict);
    ASSERT_TRUE(file.ok()) << file.error;
    const size_t records = 76 * 5 + 7 + 2;
    // The std::string is built from a char pointer, so it stops at the first zero; the check
    // therefore also requires a terminator right after "batch_gv".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file.bytes[records + 50])), "batch_gv");
    EXPECT_EQ(Slice(file.bytes, records + 100, 3), (Bytes{1, 2, 0}));
    ControllerReportLayout back = ParseControllerReport(file.bytes, dict);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.layout->Items()[1]->registerId & 0xFFF, 12u);

    // From version 8 on the form-feed field is there.
    Bytes v8 = test::OldReportFile({{1, 1, 2, 0, "%s", "TOTAL", 0, 0, 0}}, 8);
    const uint8_t off[4] = {0, 0, 0, 0};
    v8.insert(v8.begin() + 90, off, off + 4);
    ReportFileLayout r8 = LoadReportFile(v8, dict);
    ASSERT_TRUE(r8.ok()) << r8.error;
    EXPECT_FALSE(r8.layout->FormFeed());
    EXPECT_EQ(r8.layout->Items()[0]->caption, "TOTAL");
}

TEST_F(ReportFileTest, DamagedFilesAreRefusedWithTheirOffset) {
    const Bytes good = StoreReportFile(test::DailyWithData(dict));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        const char* reason;
    };
    // The offset in the message can be the start of the checked field rather than the spoiled
    // byte: "class name" edits 136 but expects 133, and "negative line" edits 147 but expects 144;
    // matching is by substring, so "cut short" only requires some offset.
    const Case cases[] = {
        {"other id", [](Bytes& b) { b[0] = 0x69; }, "not a report file at offset 0"},
        {"no lines", [](Bytes& b) { std::memset(&b[78], 0, 4); }, "page lines out of range at offset 78"},
        {"too many lines", [](Bytes& b) { b[82] = 0xFF; b[83] = 0x7F; }, "more lines than a report can hold at offset 78"},
        {"character set 5", [](Bytes& b) { b[86] = 5; }, "unknown character set at offset 86"},
        {"class name", [](Bytes& b) { b[136] = 'X'; }, "unexpected class name at offset 133"},
        {"count beyond the bytes", [](Bytes& b) { b[127] = 0x40; }, "object count larger than the file can hold at offset 127"},
        {"item kind", [](Bytes& b) { b[152] = 9; }, "unknown item kind at offset 152"},
        {"negative line", [](Bytes& b) { b[147] = 0x80; }, "item outside the grid at offset 144"},
        {"cut short", [](Bytes& b) { b.resize(b.size() - 3); }, "at offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.spoil(b);
        ReportFileLayout r = LoadReportFile(b, dict);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
    const Bytes old = test::OldReportFile({{1, 1, 7, 0, "%s", "x", 0, 0, 0}});
    EXPECT_NE(LoadReportFile(old, dict).error.find("unknown item type"), std::string::npos);
    Bytes many = test::OldReportFile({{1, 1, 2, 0, "%s", "x", 0, 0, 0}});
    // Offset 123 is the old item count (90 plus four integers plus the 33-byte title); raising it
    // to 2 while only one 299-byte record follows must be refused.
    many[123] = 2;
    EXPECT_NE(LoadReportFile(many, dict).error.find("item count larger than the file can hold at offset 123"),
              std::string::npos);
}

TEST_F(ReportFileTest, ItemsOutsideThePageAreRefusedByName) {
    struct Case {
        int line, column, pages;
        const char* message;  // "" when the item lies on the page
    };
    const Case cases[] = {
        {4999, 4999, 1, "Item 'FAR' at line 5000, column 5000 lies outside the report's 80 columns and 60 lines."},
        {59, 80, 1, "Item 'FAR' at line 60, column 81 lies outside the report's 80 columns and 60 lines."},
        {60, 0, 1, "Item 'FAR' at line 61, column 1 lies outside the report's 80 columns and 60 lines."},
        {179, 79, 3, ""},  // the last cell of the third page
        {180, 0, 3, "lies outside the report's 80 columns and 180 lines."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + "," + std::to_string(c.column));
        ReportLayout layout = test::DailyLayout();
        layout.Pages(c.pages);
        layout.InsertItemSorted(test::TextItem(c.line, c.column, "FAR"));
        ReportFileLayout r = LoadReportFile(StoreReportFile(layout), dict);
        // An empty message means the load must succeed.
        EXPECT_EQ(r.ok(), *c.message == 0);
        if (*c.message) {
            EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        }
    }
    // The previous generation's files too.
    const Bytes old = test::OldReportFile({{1, 1, 2, 0, "%s", "TOTAL", 0, 0, 0}, {70, 3, 2, 0, "%s", "FAR", 0, 0, 0}});
    EXPECT_EQ(LoadReportFile(old, dict).error,
              "Item 'FAR' at line 71, column 4 lies outside the report's 80 columns and 60 lines.");
}

TEST_F(ReportFileTest, OnlyARegularFileOfBoundedSizeIsRead) {
    test::Sandbox sandbox("reports-open");
    const std::string fifo = sandbox.root + "/work/pipe.tw4rep";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Without a writer, a blocking open would never return.
    ReportFileLayout r = OpenReportFile(fifo, dict);
    EXPECT_FALSE(r.ok());
    // The refusal names the file kind, so the check comes before any content is read.
    EXPECT_EQ(r.error, "not a regular file");

    const std::string huge = sandbox.root + "/work/huge.tw4rep";
    std::ofstream(huge).close();
    // The size is set to 50 << 30 bytes without writing data, far above the 64 MB limit the
    // message states.
    std::filesystem::resize_file(huge, std::uintmax_t{50} << 30);
    r = OpenReportFile(huge, dict);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "larger than 64 MB, more than any report holds");
}

}  // namespace
}  // namespace ferrolyn
