// Every reader of the report formats on damaged copies of the golden files:
// each copy loads or is refused with a reason, and never crashes (the unit
// label runs under the sanitizers in CI).
#include <gtest/gtest.h>

#include "BuiltTemplate.h"
#include "FuzzLoop.h"
#include "ReportSamples.h"

#include "reports/ControllerReport.h"
#include "reports/ReportFile.h"

namespace ferrolyn {
namespace {

TEST(ReportFuzz, DamagedFilesLoadOrAreRefusedWithAReason) {
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    ReportLayout daily = test::DailyWithData(dict);
    daily.SetFormFeed(true);
    const std::vector<uint8_t> controller = BuildControllerReport(daily, dict).bytes;
    const std::vector<uint8_t> own = StoreReportFile(daily);
    ASSERT_FALSE(controller.empty());

    int loaded = 0, refused = 0;
    auto count = [&](bool ok, const std::string& error) {
        if (ok) {
            ++loaded;
        } else {
            ++refused;
            ASSERT_FALSE(error.empty());
        }
    };
    test::ForEachDamagedCopy(controller, 1, 3000, [&](const std::vector<uint8_t>& b) {
        ControllerReportLayout r = ParseControllerReport(b, dict);
        count(r.ok(), r.error);
        // What loads can be written again: the reader gives only layouts the
        // writer accepts or refuses with a message.
        if (r.ok() && r.layout->ItemCount() > 0) {
            ControllerReportBytes again = BuildControllerReport(*r.layout, dict);
            EXPECT_TRUE(again.ok() || !again.error.empty());
        }
    });
    test::ForEachDamagedCopy(own, 2, 3000, [&](const std::vector<uint8_t>& b) {
        ReportFileLayout r = LoadReportFile(b, dict);
        count(r.ok(), r.error);
        if (r.ok()) StoreReportFile(*r.layout);
    });
    const std::vector<uint8_t> old = test::OldReportFile({
        {1, 1, 2, 0, "%s", "TOTAL", 0, 0, 0},
        {1, 10, 0, 0x15020302, "%10.1f", "", 0x05020002, 2, 1},
        {2, 1, 3, 0x15020302, "%d", "", 0, 0, 0},
    });
    test::ForEachDamagedCopy(old, 3, 3000, [&](const std::vector<uint8_t>& b) {
        ReportFileLayout r = LoadReportFile(b, dict);
        count(r.ok(), r.error);
    });
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace ferrolyn
