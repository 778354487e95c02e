// Push All and the online edit through the configuration document in the
// running program, against the simulated controller on loopback.
#include <gtest/gtest.h>

#include <wx/app.h>

#include "FrameTestApp.h"
#include "document/ui/CFerrolynDoc.h"
#include "resources/CommandIds.h"
#include "shell/ErrorLog.h"
#include "shell/ui/CMainFrame.h"
#include "sim/Simulator.h"
#include "views/DocumentViews.h"

using namespace ferrolyn;

namespace {

CParam* FindIn(CDirectory& d, const std::string& column) {
    for (int i = 0; i < d.GetSubdirectoryCount(); ++i) {
        CSubdirectory* s = d.GetSubdirectory(i);
        int k = 0;
        for (CParam* p = s->GetFirstParam(); p && k < s->GetParamCount(); p = p->GetNext(), ++k)
            if (p->ColumnName() == column) return p;
    }
    return nullptr;
}

CDirectory* MeterDirectory(CFerrolynDoc& doc, int row) {
    for (const auto& d : doc.Directories())
        if (d->TableName() == "meter_config" && d->GetCurrentRow() == row) return d.get();
    return nullptr;
}

}  // namespace

TEST(PushPullUi, PushAllAndOnlineEditThroughTheDocument) {
    sim::SimulatorOptions options;
    options.address = "127.0.0.65";
    sim::Simulator sim(options);
    sim.Start();
    sim.Controller().SetVerifyPolls(1);

    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    RecordingErrorLog errorLog;
    ErrorLogSink* frameSink = GetErrorLogSink();
    SetErrorLogSink(&errorLog);

    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    doc->SetIPAddress(0x7F000041u);
    doc->FormatIPAddress();
    EXPECT_FALSE(t.Frame().IsCommandEnabled(ID_READALL));
    EXPECT_FALSE(t.Frame().IsCommandEnabled(ID_DUMPALL));
    // A quick connect may pull but not push everything.
    ASSERT_EQ(doc->Connect(true, false), kLinkReadOnly);
    EXPECT_TRUE(t.Frame().IsCommandEnabled(ID_READALL));
    EXPECT_FALSE(t.Frame().IsCommandEnabled(ID_DUMPALL));
    ASSERT_EQ(doc->Connect(false, false), kLinkOnline);
    EXPECT_TRUE(t.Frame().IsCommandEnabled(ID_DUMPALL));

    CDirectory* meter = MeterDirectory(*doc, 19);
    ASSERT_NE(meter, nullptr);
    CParam* factor = FindIn(*meter, "k_factor");
    ASSERT_NE(factor, nullptr);
    factor->SetValue("123.4", 19);
    doc->Modify(false);

    doc->OnDumpAll();
    t.Pump();
    EXPECT_TRUE(errorLog.Lines().empty()) << errorLog.Lines().front().second;
    EXPECT_EQ(sim.Controller().Value("meter_config", "k_factor", {2}, 4), "123.400");
    EXPECT_EQ(sim.Controller().CountEvents("LO"), 2u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetLinkStateValue(), kLinkOnline);
    EXPECT_TRUE(t.messages.Requests().empty());

    // The list view's edit on a live link goes to the controller at once.
    ParamEditRequest edit{doc->Session(), *meter, *factor, 19, factor->GetValue(19), "77", -1};
    EXPECT_TRUE(ApplyParamEdit(edit));
    EXPECT_EQ(sim.Controller().Value("meter_config", "k_factor", {2}, 4), "77.000");
    EXPECT_EQ(factor->GetValue(19), "77.000");

    SetErrorLogSink(frameSink);
}
