// The report layout's files (the current format and the previous
// generation's, converted as read) and the controller's report file.
#include "FuzzTargets.h"

#include "BuiltTemplate.h"
#include "ReportSamples.h"
#include "reports/ControllerReport.h"
#include "reports/ReportFile.h"

namespace ferrolyn::fuzz {

namespace {

const Dictionary& Dict() { return test::BuiltTemplate::Dict(true); }

}  // namespace

void RunReportFile(const std::uint8_t* data, std::size_t size) {
    const ReportFileLayout read = LoadReportFile(Bytes(data, data + size), Dict());
    if (!read.ok()) return;
    // Whatever was read is saved in the current format; that file must read
    // back and save the same again.
    const Bytes stored = StoreReportFile(*read.layout);
    const ReportFileLayout again = LoadReportFile(stored, Dict());
    if (!again.ok()) return Broken("report_file", "the saved file is refused: " + again.error);
    if (again.converted) return Broken("report_file", "the saved file reads as a converted one");
    if (const Bytes restored = StoreReportFile(*again.layout); restored != stored)
        Broken("report_file", "the saved file reads back as another layout: " + Difference(stored, restored));
}

std::vector<Bytes> ReportFileSeeds() {
    std::vector<Bytes> seeds;
    seeds.push_back(StoreReportFile(test::DailyLayout()));
    seeds.push_back(StoreReportFile(test::DailyWithData(Dict())));
    seeds.push_back(test::OldReportFile({{1, 1, 2, 0, "%s", "TOTAL", 0, 0, 0},
                                         {1, 10, 0, 0x15020302, "%10.1f", "", 0x05020002, 2, 1}}));
    return seeds;
}

void RunControllerReport(const std::uint8_t* data, std::size_t size) {
    ControllerReportLayout read = ParseControllerReport(Bytes(data, data + size), Dict());
    // A report without items is refused by the writer, by design.
    if (!read.ok() || read.layout->Items().empty()) return;
    // What the reader takes must be written again. An item the file names
    // no register for reads as an invalid register, which the writer sends
    // as a blank (the controller prints it so), and a damaged item as one
    // without its record: the file written once may read as such items.
    // From the second time on, reading and writing change nothing.
    ControllerReportBytes built = BuildControllerReport(*read.layout, Dict());
    if (!built.ok()) return Broken("controller_report", "what was read cannot be written: " + built.error);
    for (int round = 0; round < 2; ++round) {
        ControllerReportLayout again = ParseControllerReport(built.bytes, Dict());
        if (!again.ok()) return Broken("controller_report", "the written file is refused: " + again.error);
        ControllerReportBytes rebuilt = BuildControllerReport(*again.layout, Dict());
        if (!rebuilt.ok())
            return Broken("controller_report", "the written file cannot be written again: " + rebuilt.error);
        if (round == 1 && rebuilt.bytes != built.bytes)
            return Broken("controller_report",
                          "the written file reads back as another report: " + Difference(built.bytes, rebuilt.bytes));
        built = std::move(rebuilt);
    }
}

std::vector<Bytes> ControllerReportSeeds() {
    std::vector<Bytes> seeds;
    ReportLayout daily = test::DailyLayout();
    seeds.push_back(BuildControllerReport(daily, Dict()).bytes);
    ReportLayout withData = test::DailyWithData(Dict());
    seeds.push_back(BuildControllerReport(withData, Dict()).bytes);
    return seeds;
}

}  // namespace ferrolyn::fuzz
