// The file transfer's report hook: pulled controller file to report file,
// report file to the controller file of a slot.
#include <gtest/gtest.h>

#include "BuiltTemplate.h"
#include "ReportSamples.h"
#include "Sandbox.h"

#include <filesystem>
#include <fstream>

#include "model/TransferKind.h"
#include "platform/FileBytes.h"
#include "reports/ControllerReport.h"
#include "reports/ReportFile.h"
#include "reports/ReportFileConverter.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(ReportFileConverter, PulledFileBecomesAReportAndAReportBecomesTheSlotFile) {
    const Dictionary& dict = test::BuiltTemplate::Dict(true);
    test::Sandbox sandbox("reports-convert");
    const std::string folder = sandbox.root + "/work/";
    RecordingMessageBackend messages;
    ScopedMessageBackend scoped(&messages);
    ReportFileConverter converter(dict, {});

    ReportLayout layout = test::DailyWithData(dict);
    const std::vector<uint8_t> controller = BuildControllerReport(layout, dict).bytes;
    WriteBytes(folder + "TRANRPT1.CFG", controller);
    std::string reason;
    ASSERT_TRUE(converter.SavePulled(TransferKind::Report, folder + "TRANRPT1.CFG", folder + "pulled.tw4rep", reason))
        << reason;
    ReportFileLayout saved = OpenReportFile(folder + "pulled.tw4rep", dict);
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(saved.layout->Title(), "pulled");
    EXPECT_EQ(saved.layout->ItemCount(), 4u);

    // Pushing the saved report rebuilds the same controller bytes.
    EXPECT_EQ(converter.BuildUpload(TransferKind::ReportBatch2, folder + "pulled.tw4rep", folder),
              "BAT_RPT2.CFG");
    std::vector<uint8_t> rebuilt;
    ASSERT_EQ(ReadFileBytes(folder + "BAT_RPT2.CFG", 1 << 20, rebuilt), FileRead::kOk);
    EXPECT_EQ(rebuilt, controller);
    EXPECT_TRUE(messages.Requests().empty());

    // A damaged pull is refused with its reason, which names no file (the
    // transfer names the user's), shows no box of its own and saves nothing;
    // kinds that are not reports are not converted here.
    std::vector<uint8_t> damaged = controller;
    damaged.resize(100);
    WriteBytes(folder + "PROVERPT.CFG", damaged);
    EXPECT_FALSE(converter.SavePulled(TransferKind::ReportProve, folder + "PROVERPT.CFG", folder + "bad.tw4rep", reason));
    EXPECT_FALSE(std::filesystem::exists(folder + "bad.tw4rep"));
    EXPECT_EQ(reason, "elements without terminator at offset 76");
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_FALSE(converter.SavePulled(TransferKind::EquationSet, folder + "TRANRPT1.CFG", folder + "eq.tw4rep", reason));
    EXPECT_EQ(converter.BuildUpload(TransferKind::EquationSet, folder + "pulled.tw4rep", folder), "");
    EXPECT_EQ(converter.BuildUpload(TransferKind::Report, folder + "pulled.tw4rep", folder), "");
    EXPECT_EQ(converter.BuildUpload(TransferKind::ReportBatch1, folder + "missing.tw4rep", folder), "");
    EXPECT_EQ(messages.Texts().size(), 1u);

    // A good pull that cannot be saved, or a staged file too large to be a
    // report, says why.
    messages.Clear();
    reason.clear();
    EXPECT_FALSE(converter.SavePulled(TransferKind::Report, folder + "TRANRPT1.CFG", folder + "no/such/pulled.tw4rep", reason));
    EXPECT_NE(reason.find("no/such"), std::string::npos) << reason;
    std::vector<uint8_t> huge = controller;
    huge.resize(kMaxControllerReportSize + 1);
    WriteBytes(folder + "TRANRPT2.CFG", huge);
    reason.clear();
    EXPECT_FALSE(converter.SavePulled(TransferKind::ReportBatch1, folder + "TRANRPT2.CFG", folder + "huge.tw4rep", reason));
    EXPECT_FALSE(std::filesystem::exists(folder + "huge.tw4rep"));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find("TRANRPT2.CFG"), std::string::npos) << reason;
    EXPECT_TRUE(messages.Texts().empty());
}

}  // namespace
}  // namespace ferrolyn
