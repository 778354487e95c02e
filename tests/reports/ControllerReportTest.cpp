// The controller's report file: exact bytes out, the same layout back in,
// and refusals instead of bad bytes either way.
#include <gtest/gtest.h>

#include "BuiltTemplate.h"
#include "ReportSamples.h"
#include "Sandbox.h"
#include "Sha256.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "model/ColumnInfo.h"
#include "platform/FileBytes.h"
#include "reports/ControllerReport.h"
#include "reports/DataItemChoice.h"
#include "reports/DataItemOffsets.h"
#include "reports/ReportEditRules.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Slice;

// Reads a little-endian 32-bit value starting at byte at; the top byte is cast first so the shift
// by 24 is done in uint32_t and cannot overflow int.
uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class ControllerReportTest : public testing::Test {
protected:
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
};

TEST_F(ControllerReportTest, DailyTextReportIsTheGoldenFile) {
    ReportLayout layout = test::DailyLayout();
    ControllerReportBytes file = BuildControllerReport(layout, dict);
    ASSERT_TRUE(file.ok()) << file.error;
    const Bytes& b = file.bytes;
    // The 235 bytes are a 76-byte header, one 76-byte element for the item, a 76-byte all-zero
    // terminator element and the texts: 76 × 3 = 228, plus "TOTAL", its zero and one more zero, 7.
    ASSERT_EQ(b.size(), 235u);
    EXPECT_EQ(test::Sha256Hex(b), "3e56ca3b087618ceb7eb0e063ca1ce79519c1b0ad304af5453580fe643b15acd");
    // Bytes 9 and 10 of the header hold the page's size; the reader refuses a zero at offset 9 as
    // a page without lines or columns.
    EXPECT_EQ(Slice(b, 0, 11), (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x3C, 0x50}));
    // The element stores line and column 1 as 2, and its format text "%s" begins at byte 10 of the
    // element.
    EXPECT_EQ(Slice(b, 76, 12), (Bytes{0x02, 0, 0, 0, 0x02, 0, 0, 0, 0, 0x03, 0x25, 0x73}));
    // Offset 120 is byte 44 of the element, its type slot, which holds the literal type 0xFFF8 as
    // in the slot table below.
    EXPECT_EQ(Slice(b, 120, 4), (Bytes{0xF8, 0xFF, 0, 0}));
    EXPECT_EQ(Slice(b, 152, 76), Bytes(76, 0));
    // Each text ends with its own zero and the list with one more.
    EXPECT_EQ(Slice(b, 228, 7), (Bytes{'T', 'O', 'T', 'A', 'L', 0, 0}));

    ControllerReportLayout back = ParseControllerReport(b, dict);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_FALSE(back.layout->FormFeed());
    ASSERT_EQ(back.layout->ItemCount(), 1u);
    const CacheItem& item = *back.layout->Items()[0];
    EXPECT_EQ(item.line, 1);
    EXPECT_EQ(item.column, 1);
    EXPECT_EQ(item.kind, kReportText);
    EXPECT_EQ(item.caption, "TOTAL");
    EXPECT_EQ(item.format, "%s");
    EXPECT_EQ(item.registerId, 0u);
}

TEST_F(ControllerReportTest, FormFeedTravelsAsALastLiteralAndComesBackAsTheFlag) {
    ReportLayout layout = test::DailyLayout();
    layout.SetFormFeed(true);
    ControllerReportBytes file = BuildControllerReport(layout, dict);
    ASSERT_TRUE(file.ok()) << file.error;
    ASSERT_EQ(file.bytes.size(), 313u);
    EXPECT_EQ(test::Sha256Hex(file.bytes), "caf32fcaaa779d757eb9717824e7e5bdf3d5529e0a643f3acc48eeb80fc95480");
    // Second element: the last item's line, the page's last column, literal 1.
    EXPECT_EQ(Slice(file.bytes, 152, 10), (Bytes{0x02, 0, 0, 0, 80, 0, 0, 0, 0, 0x03}));
    EXPECT_EQ(U32(file.bytes, 152 + 48), 1u);
    EXPECT_EQ(layout.ItemCount(), 1u) << "the form-feed item is not left in the layout";

    ControllerReportLayout back = ParseControllerReport(file.bytes, dict);
    ASSERT_TRUE(back.ok()) << back.error;
    // The reader turns the last literal into the flag rather than an item, so the count stays 1
    // and "TOTAL" is still first.
    EXPECT_TRUE(back.layout->FormFeed());
    ASSERT_EQ(back.layout->ItemCount(), 1u);
    EXPECT_EQ(back.layout->Items()[0]->caption, "TOTAL");
}

TEST_F(ControllerReportTest, DataItemsNameTheirRecordsAndComeBackAsTheSameRegisters) {
    ReportLayout layout = test::DailyWithData(dict);
    ControllerReportBytes file = BuildControllerReport(layout, dict);
    ASSERT_TRUE(file.ok()) << file.error;
    const Bytes& b = file.bytes;
    // 875 is a 76-byte header, five 76-byte elements (four items and the terminator), 7 text bytes
    // for "TOTAL" and 4 records of 103 bytes: 456 + 7 + 412.
    ASSERT_EQ(b.size(), 875u);
    EXPECT_EQ(test::Sha256Hex(b), "f79443e3ef7db0fe26e72ab86e917ec34320a31c7c7b110b98d1f172db6e0930");

    struct Slots {
        uint32_t reg, ref, type;
    };
    // Elements in line order: the literal, a data value naming record 0, an offset value naming
    // records 1 and 2, and a description naming record 3; types sit at byte 44, register and
    // reference slots at 48 and 52.
    const Slots slots[] = {{0, 0, 0xFFF8}, {0, 0, 0xFFFC}, {1, 2, 0xFFF2}, {3, 0, 0xFFF9}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The first element follows the 76-byte header and the rest come every 76 bytes: element 2
        // starts at 76 + 152 = 228.
        const size_t at = 76 + 76 * i;
        EXPECT_EQ(U32(b, at + 48), slots[i].reg);
        EXPECT_EQ(U32(b, at + 52), slots[i].ref);
        EXPECT_EQ(U32(b, at + 44), slots[i].type);
    }
    // Records after 5 elements and "TOTAL\0\0": batch_gv, prd_batch_gv,
    // batch_recipe, sys_next_transaction; arm indexes from 0.
    const size_t records = 76 * 6 + 7;
    const Bytes ends[] = {{0, 2, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}};
    const char* names[] = {"batch_gv", "prd_batch_gv", "batch_recipe", "sys_next_transaction"};
    for (size_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(names[r]);
        // Records are 103 bytes each, with a zero-terminated name read at byte 50 and the three
        // bytes from 100 compared against ends.
        const size_t at = records + 103 * r;
        EXPECT_EQ(Slice(b, at + 100, 3), ends[r]);
        // A std::string built from a char pointer stops at the first zero, so the name must be
        // terminated inside the record.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at + 50])), names[r]);
    }

    ControllerReportLayout back = ParseControllerReport(b, dict);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.layout->PageSize(), (ReportSize{80, 60}));
    ASSERT_EQ(back.layout->ItemCount(), layout.ItemCount());
    // Registers compare by table, column and row; the class bits read back
    // are the parameter's type.
    auto same = [&](uint32_t read, uint32_t written) {
        // An item written with no register must come back with none.
        if (written == 0) return read == 0;
        const CParam* p = dict.FindParamById(written);
        // The low 28 bits, table, column and row, must match; only the top four class bits may
        // differ, and they must equal the parameter's data type.
        return p && (read & 0x0FFFFFFF) == (written & 0x0FFFFFFF) &&
               (read >> 28) == static_cast<uint32_t>(p->GetDataType());
    };
    for (size_t i = 0; i < layout.ItemCount(); ++i) {
        const CacheItem& w = *layout.Items()[i];
        const CacheItem& r = *back.layout->Items()[i];
        SCOPED_TRACE(w.line * 1000 + w.column);
        EXPECT_EQ(r.line, w.line);
        EXPECT_EQ(r.column, w.column);
        EXPECT_EQ(r.kind, w.kind);
        EXPECT_EQ(r.format, w.format);
        EXPECT_EQ(r.offsetFlag, w.offsetFlag);
        EXPECT_EQ(r.printCondition, w.printCondition);
        EXPECT_TRUE(same(r.registerId, w.registerId)) << std::hex << r.registerId << " " << w.registerId;
        EXPECT_TRUE(same(r.reference, w.reference)) << std::hex << r.reference << " " << w.reference;
    }
}

TEST_F(ControllerReportTest, ReportSplitStoresArmAndBayIndexesFromZero) {
    struct Case {
        const char* table;
        const char* column;
        uint32_t row;  // low 12 bits of the register
        uint8_t index, subIndex, product;
    };
    const Case cases[] = {
        {"recipe_inj_config", "inj_no", 45, 2, 1, 0},
        {"recipe_inj_config", "inj_no", 44, 1, 44, 0},
        {"recipe_inj_config", "inj_no", 88, 3, 0, 0},
        {"meter_config", nullptr, 7, 1, 1, 0},
        {"batch_product_data", "bp_gv", 0x253, 6, 1, 3},
        {"system_config", "ref_temperature", 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.row));
        const ColumnInfo* info = nullptr;
        for (size_t t = 0; t < dict.ColumnTables().size() && !info; ++t)
            for (const ColumnInfo& col : dict.TableColumns(t))
                if (col.tableName == c.table && (!c.column || col.columnName == c.column)) {
                    info = &col;
                    break;
                }
        ASSERT_TRUE(info);
        // The column's id keeps its upper 20 bits and takes the case's row in the low 12, so row
        // 0x253 replaces whatever row bits paramId had.
        const uint32_t v = (info->paramId & 0xFFFFF000) | c.row;
        DbInfo record;
        // The same column splits differently by row: in recipe_inj_config, row 44 gives index 1
        // and sub-index 44 while row 45 gives index 2 and sub-index 1.
        ASSERT_TRUE(SplitReportRegister(*info, v, dict, record));
        EXPECT_EQ(record.index, c.index);
        EXPECT_EQ(record.subIndex, c.subIndex);
        EXPECT_EQ(record.product, c.product);
        // Only the low 20 bits are compared, so bits above them may differ between v and the
        // merged register.
        EXPECT_EQ(MergeReportRegister(record, dict) & 0xFFFFF, v & 0xFFFFF) << "the reader is the writer's inverse";
        // A sub-index the writer never gives would read as another
        // instance, which the next push would write: it names no register.
        if (record.subIndex != 0) {
            DbInfo beyond = record;
            // 250 lies beyond every sub-index these cases split to; merging it must give 0, no
            // register at all.
            beyond.subIndex = 250;
            EXPECT_EQ(MergeReportRegister(beyond, dict), 0u);
        }
    }
}

// Every register the report editor's data-item dialog offers, at every
// instance it offers, goes to the controller as that instance and comes back
// as the same register; pushing the pulled report again gives the same bytes.
TEST_F(ControllerReportTest, EveryOfferedRegisterComesBackAsChosenAndPushesTheSameBytes) {
    // The choice holds, in groups, the columns the reports mask lets the dialog offer; an empty
    // choice would leave the sweep with nothing to check.
    const DataItemChoice choice = DataItemChoice::Build(dict, kEditorMaskReports);
    ASSERT_FALSE(choice.empty());
    struct Chosen {
        const ColumnInfo* column;
        uint32_t registerId;
        std::string what;
    };
    std::vector<Chosen> chosen;
    for (const auto& columns : choice.columns) {
        for (const ColumnInfo* column : columns) {
            // A fresh DataItemOffsets per column, as the dialog builds on selecting it.
            DataItemOffsets offsets(dict, false, true);
            offsets.Select(column);
            const auto& f = offsets.Fields();
            // A column the report stores without an instance must offer no instance field.
            if (ReportStoresNoInstance(*column, dict)) {
                EXPECT_FALSE(f[0].inUse || f[1].inUse || f[2].inUse) << column->tableName << "." << column->columnName;
            }
            // Every combination of the fields in use.
            std::array<int, 3> last{};
            // An unused field's last value is 0, so its loop runs once; fields with maxima 3 and 2
            // and the third unused give 3 × 2 = 6 combinations.
            for (size_t k = 0; k < 3; ++k) last[k] = f[k].inUse ? f[k].maximum : 0;
            // Used fields count from 1, as typed in the dialog, up to their maximum.
            for (int a = f[0].inUse ? 1 : 0; a <= last[0]; ++a)
                for (int b = f[1].inUse ? 1 : 0; b <= last[1]; ++b)
                    for (int c = f[2].inUse ? 1 : 0; c <= last[2]; ++c) {
                        // Unused fields keep the text the dialog already shows.
                        std::array<std::string, 3> texts{f[0].text, f[1].text, f[2].text};
                        if (f[0].inUse) texts[0] = std::to_string(a);
                        if (f[1].inUse) texts[1] = std::to_string(b);
                        if (f[2].inUse) texts[2] = std::to_string(c);
                        const DataItemOffsets::Outcome out = offsets.Accept(texts);
                        ASSERT_TRUE(out.message.empty()) << column->tableName << "." << column->columnName;
                        // As the item dialog takes the dialog's choice.
                        const int row = column->maxRows == 0 ? 0 : out.row;
                        chosen.push_back({column, RegisterOf(*column, row, out.product),
                                          column->tableName + "." + column->columnName + " " + texts[0] + "/" +
                                              texts[1] + "/" + texts[2]});
                    }
        }
    }
    ASSERT_GT(chosen.size(), 1000u);
    size_t faults = 0;
    // Registers go in chunks of kMaxReportItems, one layout each, and the sweep stops once 20
    // faults are counted, keeping the output short.
    for (size_t from = 0; from < chosen.size() && faults < 20; from += kMaxReportItems) {
        ReportLayout layout;
        layout.PageSize(80, 255);
        const size_t to = std::min(chosen.size(), from + kMaxReportItems);
        for (size_t i = from; i < to; ++i) {
            // Item i - from sits on its own line at column 0, so each chunk fills lines from 0
            // upward.
            auto item = test::DataItem(dict, static_cast<int>(i - from), 0, kReportDataValue, chosen[i].registerId, "%d");
            item->caption = chosen[i].what;
            layout.InsertItemSorted(std::move(item));
        }
        const ControllerReportBytes pushed = BuildControllerReport(layout, dict);
        ASSERT_TRUE(pushed.ok()) << pushed.error;
        // Any note from the writer means an item it could not store and counts as a fault.
        for (const std::string& note : pushed.notes) {
            ++faults;
            ADD_FAILURE() << note;
        }
        ControllerReportLayout pulled = ParseControllerReport(pushed.bytes, dict);
        ASSERT_TRUE(pulled.ok()) << pulled.error;
        ASSERT_EQ(pulled.layout->ItemCount(), to - from);
        for (size_t i = from; i < to && faults < 20; ++i) {
            const CacheItem& item = *pulled.layout->Items()[i - from];
            // Class bits are ignored; a matching register still faults if it read back with the
            // invalid-register caption.
            if ((item.registerId & 0x0FFFFFFF) != (chosen[i].registerId & 0x0FFFFFFF) ||
                item.caption == kInvalidRegisterCaption) {
                ++faults;
                ADD_FAILURE() << chosen[i].what << " pushed as " << std::hex << chosen[i].registerId
                              << ", pulled as " << item.registerId << " \"" << item.caption << "\"";
            }
        }
        // Building again from the pulled layout must give the pushed bytes exactly, so push, pull
        // and push again round trip without drift.
        const ControllerReportBytes again = BuildControllerReport(*pulled.layout, dict);
        ASSERT_TRUE(again.ok()) << again.error;
        EXPECT_EQ(again.bytes, pushed.bytes) << "items " << from << " to " << to;
    }
}

TEST_F(ControllerReportTest, WriterRefusesWhatItCannotStoreExactly) {
    struct Case {
        const char* what;
        std::function<void(ReportLayout&)> spoil;
        const char* message;
    };
    // 256 bytes is one over the limit for a literal; 256 columns do not fit in a byte; the row
    // bits of 0x42103FFF are all ones, 0xFFF, and its index then exceeds one byte.
    const Case cases[] = {
        {"literal over 255 bytes", [&](ReportLayout& l) { l.InsertItemSorted(test::TextItem(5, 1, std::string(256, 'x'))); },
         "more than 255"},
        {"page wider than a byte", [&](ReportLayout& l) { l.PageSize(256, 60); }, "at most 255"},
        {"index over 255",
         [&](ReportLayout& l) { l.InsertItemSorted(test::DataItem(dict, 5, 1, kReportDataValue, 0x42103FFF, "%d")); },
         "beyond one byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportLayout layout = test::DailyLayout();
        c.spoil(layout);
        ControllerReportBytes file = BuildControllerReport(layout, dict);
        // A refusal leaves bytes empty, so nothing partial can be written out.
        EXPECT_FALSE(file.ok());
        EXPECT_TRUE(file.bytes.empty());
        EXPECT_NE(file.error.find(c.message), std::string::npos) << file.error;
    }
    // A literal of exactly 255 bytes still goes.
    ReportLayout layout = test::DailyLayout();
    layout.InsertItemSorted(test::TextItem(5, 1, std::string(255, 'x')));
    EXPECT_TRUE(BuildControllerReport(layout, dict).ok());
}

TEST_F(ControllerReportTest, CorruptItemIsReportedAndTheRestOfTheReportStillGoes) {
    const uint32_t batchGv = 0x42103002;
    struct Case {
        const char* what;
        std::function<void(CacheItem&)> spoil;
    };
    // Each spoil leaves the same data item unusable in one way, so the writer's handling of the
    // other items can be checked case by case.
    const Case cases[] = {
        {"no column descriptor", [](CacheItem& i) { i.columnInfo = nullptr; }},
        {"reference without descriptor", [](CacheItem& i) { i.reference = 0x22100002; }},
        {"offset item without reference", [](CacheItem& i) { i.offsetFlag = 1; }},
        {"register naming no parameter", [](CacheItem& i) { i.registerId = 0x4FF00001; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportLayout layout = test::DailyWithData(dict);
        auto item = test::DataItem(dict, 5, 1, kReportDataValue, batchGv, "%d");
        item->caption = "BROKEN";
        c.spoil(*item);
        layout.InsertItemSorted(std::move(item));
        ControllerReportBytes file = BuildControllerReport(layout, dict);
        // The writer still succeeds; a corrupt item becomes a note, not an error, and the other
        // items are written.
        ASSERT_TRUE(file.ok()) << file.error;
        EXPECT_EQ(file.notes, std::vector<std::string>{
                                  "Item 'BROKEN' was found to be corrupt.\n\n  Please delete and re-add the item."});
        // Its element is the last; it names no record, and the others keep theirs.
        const size_t at = 76 * 5;
        EXPECT_EQ(U32(file.bytes, at), 6u);
        EXPECT_EQ(U32(file.bytes, at + 48), kNoRecord);
        EXPECT_EQ(U32(file.bytes, at + 52), 0u);
        // The description element before it keeps record 3, as in the unspoiled file.
        EXPECT_EQ(U32(file.bytes, 76 * 4 + 48), 3u);

        ControllerReportLayout back = ParseControllerReport(file.bytes, dict);
        ASSERT_TRUE(back.ok()) << back.error;
        ASSERT_EQ(back.layout->ItemCount(), 5u);
        const CacheItem& read = *back.layout->Items()[4];
        // The corrupt item still reads back as an item on its line, with the invalid-register
        // caption.
        EXPECT_EQ(read.caption, kInvalidRegisterCaption);
        EXPECT_EQ(read.line, 5);
        EXPECT_EQ(back.layout->Items()[3]->kind, kReportDescription);
    }

    // The push shows the note and writes the file.
    test::Sandbox sandbox("reports-corrupt");
    RecordingMessageBackend messages;
    // Messages go to the recording backend for the rest of the test, so their texts can be checked
    // instead of shown.
    ScopedMessageBackend scoped(&messages);
    ReportLayout layout = test::DailyLayout();
    auto item = test::DataItem(dict, 5, 1, kReportDataValue, batchGv, "%d");
    item->columnInfo = nullptr;
    layout.InsertItemSorted(std::move(item));
    // BuildUploadFile returns the name of the file it wrote, or "" when it writes nothing.
    EXPECT_EQ(BuildUploadFile(layout, 0, sandbox.root + "/", dict, {}), "BAT_RPT1.CFG");
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("was found to be corrupt"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(sandbox.root + "/BAT_RPT1.CFG"));
}

TEST_F(ControllerReportTest, LiteralsUseTheCodePageOfTheCharacterSet) {
    ReportLayout layout = test::DailyLayout();
    layout.CharacterSet(2);
    layout.InsertItemSorted(test::TextItem(2, 1, "Итого"));
    ControllerReportBytes file = BuildControllerReport(layout, dict);
    ASSERT_TRUE(file.ok()) << file.error;
    // Texts follow the header, two literal elements and the terminator: 76 × 4 = 304.
    const size_t names = 76 * 4;
    // The five Cyrillic letters take one byte each here, not the two each of UTF-8, between the
    // zero after "TOTAL" and the closing pair of zeros.
    EXPECT_EQ(Slice(file.bytes, names, 13), (Bytes{'T', 'O', 'T', 'A', 'L', 0, 0xC8, 0xF2, 0xEE, 0xE3, 0xEE, 0, 0}));
    // The reader must be given the same character set to turn those bytes back into the UTF-8
    // caption.
    ControllerReportLayout back = ParseControllerReport(file.bytes, dict, 2);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.layout->Items()[1]->caption, "Итого");
}

TEST_F(ControllerReportTest, PulledReportGetsPagesForItsLastLine) {
    ReportLayout layout = test::DailyLayout();
    layout.Pages(3);
    layout.InsertItemSorted(test::TextItem(130, 4, "end"));
    ControllerReportBytes file = BuildControllerReport(layout, dict);
    ASSERT_TRUE(file.ok());
    ControllerReportLayout back = ParseControllerReport(file.bytes, dict);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.layout->Pages(), 3);
    EXPECT_EQ(back.layout->GetExtent(), (ReportSize{80, 180}));
}

TEST_F(ControllerReportTest, ReaderRefusesDamagedFilesNamingReasonAndOffset) {
    ReportLayout layout = test::DailyWithData(dict);
    const Bytes good = BuildControllerReport(layout, dict).bytes;
    ASSERT_EQ(good.size(), 875u);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        const char* reason;
    };
    // A zero at offset 9 leaves no lines or columns; cutting to 380 = 76 × 5 keeps the header and
    // four elements but drops the terminator; 81 is one column past 80 in the second element;
    // 0x7FFF as the fourth item's line is past any report; dropping one byte leaves the last
    // 103-byte record short; the 50 x's fill the first record's table-name field from 76 × 6 + 7 =
    // 463, leaving it no zero; a line slot of 0 is below the numbering that starts at 1.
    const Case cases[] = {
        {"short header", [](Bytes& b) { b.resize(40); }, "shorter than its header"},
        {"no lines", [](Bytes& b) { b[9] = 0; }, "without lines or columns at offset 9"},
        {"no terminator", [](Bytes& b) { b.resize(76 * 5); }, "without terminator at offset 380"},
        {"column beyond the page", [](Bytes& b) { b[76 * 2 + 4] = 81; }, "Item '"},
        {"line beyond what a report holds", [](Bytes& b) { b[76 * 4] = 0xFF, b[76 * 4 + 1] = 0x7F; },
         "lies beyond the last line a report can hold"},
        {"partial record", [](Bytes& b) { b.pop_back(); }, "partial record"},
        {"name without zero", [](Bytes& b) { std::memset(&b[76 * 6 + 7], 'x', 50); }, "table name without terminating zero"},
        {"line slot 0", [](Bytes& b) { b[76] = 0; }, "outside the grid"},
        {"over 1 MiB", [](Bytes& b) { b.resize(kMaxControllerReportSize + 1); }, "larger than 1 MiB"},
        // The writer refuses such a text, so it could never be pushed back.
        {"text over 255 bytes",
         [](Bytes& b) {
             // end() - 1 leaves out the literal's terminating zero, so only the five letters are
             // searched for.
             const auto total = std::search(b.begin(), b.end(), std::begin("TOTAL"), std::end("TOTAL") - 1);
             // 251 x's before "TOTAL" make a 256-byte text, one over what the writer accepts.
             b.insert(total, 251, 'x');
         },
         "text longer than 255 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.spoil(b);
        ControllerReportLayout r = ParseControllerReport(b, dict);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST_F(ControllerReportTest, ReaderTakesWhatTheControllerWouldPrint) {
    ReportLayout layout = test::DailyWithData(dict);
    const Bytes good = BuildControllerReport(layout, dict).bytes;
    ASSERT_EQ(good.size(), 875u);
    // Texts begin after the header and five elements: 76 × 6 = 456.
    const size_t names = 76 * 6;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        size_t item;  // in line order: TOTAL, value, offset value, description
        std::function<void(const CacheItem&)> check;
    };
    // Register slot 4 points past records 0 to 3, and reference slot 9 likewise; type 0x11 is none
    // the reader knows; erasing the six bytes of "TOTAL" and its zero leaves the literal with no
    // text; inserting "X" and a zero after them adds a text no literal uses.
    const Case cases[] = {
        {"register slot beyond the records", [](Bytes& b) { b[76 * 2 + 48] = 4; }, 1,
         [](const CacheItem& i) {
             EXPECT_EQ(i.caption, kInvalidRegisterCaption);
             EXPECT_EQ(i.kind, kReportText);
         }},
        {"reference slot beyond the records", [](Bytes& b) { b[76 * 3 + 52] = 9; }, 2,
         [](const CacheItem& i) {
             // A reference past the records is dropped to 0, yet the item keeps its offset flag
             // and its register.
             EXPECT_EQ(i.reference, 0u);
             EXPECT_EQ(i.offsetFlag, 1);
             EXPECT_NE(i.registerId, 0u);
         }},
        {"unknown type", [](Bytes& b) { b[76 * 2 + 44] = 0x11; }, 1,
         [](const CacheItem& i) {
             EXPECT_EQ(i.kind, kReportText);
             EXPECT_EQ(i.caption, "New Item");
         }},
        {"literal without its text", [names](Bytes& b) { b.erase(b.begin() + names, b.begin() + names + 6); }, 0,
         [](const CacheItem& i) {
             EXPECT_EQ(i.kind, kReportText);
             EXPECT_EQ(i.caption, "New Item");
         }},
        {"a text more than the literals", [names](Bytes& b) { b.insert(b.begin() + names + 6, {'X', 0}); }, 0,
         [](const CacheItem& i) { EXPECT_EQ(i.caption, "TOTAL"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.spoil(b);
        ControllerReportLayout r = ParseControllerReport(b, dict);
        // None of these damages refuses the file: all four items still come back.
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.layout->ItemCount(), 4u);
        c.check(*r.layout->Items()[c.item]);
    }
}

TEST_F(ControllerReportTest, UploadFileIsWrittenIntoTheFolderAndReadBack) {
    test::Sandbox sandbox("reports-upload");
    const std::string folder = sandbox.root + "/work/";
    RecordingMessageBackend messages;
    ScopedMessageBackend scoped(&messages);

    ReportLayout layout = test::DailyWithData(dict);
    // Report number 2 goes to BAT_RPT2.CFG inside the folder.
    EXPECT_EQ(BuildUploadFile(layout, 2, folder, dict, {}), "BAT_RPT2.CFG");
    std::vector<uint8_t> bytes;
    // The read is capped at 1 << 20 bytes, 1 MiB, the same bound the reader refuses beyond.
    ASSERT_EQ(ReadFileBytes(folder + "BAT_RPT2.CFG", 1 << 20, bytes), FileRead::kOk);
    // The file holds exactly the bytes the writer gave in memory for this layout, the same hash as
    // before.
    EXPECT_EQ(test::Sha256Hex(bytes), "f79443e3ef7db0fe26e72ab86e917ec34320a31c7c7b110b98d1f172db6e0930");
    ControllerReportLayout back = LoadControllerReport(2, folder, dict);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.layout->ItemCount(), 4u);
    // No question was put to the user while writing or reading.
    EXPECT_TRUE(messages.Requests().empty());

    // No file to read: no layout and no reason to show.
    ControllerReportLayout none = LoadControllerReport(4, folder, dict);
    // A missing file gives no layout and an empty error, so the caller has nothing to show.
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.error.empty());

    // An empty report and one of 500 items are refused with their messages.
    ReportLayout empty;
    EXPECT_EQ(BuildUploadFile(empty, 0, folder, dict, {}), "");
    ReportLayout big;
    for (int i = 0; i < 500; ++i) big.InsertItemSorted(test::TextItem(i / 10, i % 10 * 8, "x"));
    EXPECT_EQ(BuildUploadFile(big, 0, folder, dict, {}), "");
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0], "No Entries Defined. Nothing to upload.");
    EXPECT_EQ(messages.Texts()[1],
              "Too many report elements exist - reduce size/simplify\nMax count: 499\nCurrent count: 500");
    // Neither refusal left a file behind.
    EXPECT_FALSE(std::filesystem::exists(folder + "BAT_RPT1.CFG"));

    // While busy nothing is written or read, silently.
    {
        // While the guard lives, both calls return at once with no message, as the unchanged count
        // of 2 after the block shows.
        BusyGuard busy;
        EXPECT_EQ(BuildUploadFile(layout, 0, folder, dict, {}), "");
        EXPECT_FALSE(LoadControllerReport(2, folder, dict).ok());
    }
    EXPECT_EQ(messages.Texts().size(), 2u);

    // A folder that cannot be written: the message, and no file.
    if (::geteuid() != 0) {
        // The superuser ignores permission bits, so a read-only folder refuses writes only to
        // other users and the case runs only for them.
        const std::string locked = sandbox.root + "/locked/";
        std::filesystem::create_directories(locked);
        ::chmod(locked.c_str(), 0500);
        EXPECT_EQ(BuildUploadFile(layout, 0, locked, dict, {}), "");
        EXPECT_EQ(messages.Texts().back(), "Unable to create output file.");
    }
    // A folder that does not exist gives the same message and no name.
    EXPECT_EQ(BuildUploadFile(layout, 0, sandbox.root + "/missing/", dict, {}), "");
    EXPECT_EQ(messages.Texts().back(), "Unable to create output file.");
}

}  // namespace
}  // namespace ferrolyn
