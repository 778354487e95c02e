// Push All and the online edit through the configuration document in the
// running program, against the simulated controller on loopback.
#include <gtest/gtest.h>

#include <wx/app.h>

#include "FrameTestApp.h"
#include "RibbonState.h"
#include "document/DocumentTransferHost.h"
#include "document/ui/CFerrolynDoc.h"
#include "platform/Clock.h"
#include "frame/ui/CProgressWnd.h"
#include "resources/CommandIds.h"
#include "base/ErrorLog.h"
#include "frame/ui/CMainFrame.h"
#include "sim/Simulator.h"
#include "views/DocumentViews.h"

using namespace ferrolyn;

namespace {

// Returns the first parameter, in any subdirectory of d, whose column name matches, or null. Each
// subdirectory's parameters form a linked list; the walk stops at a null link or after
// GetParamCount steps, whichever comes first.
CParam* FindIn(CDirectory& d, const std::string& column) {
    for (int i = 0; i < d.GetSubdirectoryCount(); ++i) {
        CSubdirectory* s = d.GetSubdirectory(i);
        int k = 0;
        for (CParam* p = s->GetFirstParam(); p && k < s->GetParamCount(); p = p->GetNext(), ++k)
            if (p->ColumnName() == column) return p;
    }
    return nullptr;
}

// Returns the first directory in the session's data that belongs to table meter_config and whose
// current row equals row, or null.
CDirectory* MeterDirectory(CFerrolynDoc& doc, int row) {
    for (const auto& d : doc.Session().Document().Directories())
        if (d->TableName() == "meter_config" && d->GetCurrentRow() == row) return d.get();
    return nullptr;
}

// The program's progress window on a test clock that moves 1 ms with every
// value transferred; at step `clickAt` a Cancel click is queued as the user
// would make it, and the clock is noted when the window first reports it.
class PacedWindow : public IProgress {
public:
    // The test holds this record by reference, so its numbers outlive the window. clickedAt and
    // seenAt stay -1 until they are set, and yields is filled in only when the window is
    // destroyed.
    struct Record {
        int steps = 0, yields = 0, clickAt = 0;
        int64_t clickedAt = -1, seenAt = -1;
        int stepsAfterClick = 0;
    };
    PacedWindow(const std::string& caption, FakeClock& clock, Record& record)
        : window_(nullptr, caption, true, clock), clock_(clock), record_(record) {}
    ~PacedWindow() override { record_.yields = window_.Yields(); }

    void SetRange(int lower, int upper) override { window_.SetRange(lower, upper); }
    void SetPos(int pos) override { window_.SetPos(pos); }
    void OffsetPos(int delta) override { window_.OffsetPos(delta); }
    void SetStep(int step) override { window_.SetStep(step); }
    // Each step moves the clock 1 ms, so step counts and clock readings agree. stepsAfterClick
    // starts counting with the step after the click was queued; the clicking step itself is not
    // counted, because clickedAt is still -1 when the check runs.
    void StepIt() override {
        window_.StepIt();
        clock_.Advance(1);
        if (record_.clickedAt >= 0) ++record_.stepsAfterClick;
        if (++record_.steps == record_.clickAt) {
            // The click is queued to the Cancel button's handler rather than handled now, so it
            // takes effect only when the window next processes its events, as a real click would.
            wxWindow* cancel = window_.Window()->FindWindow(wxID_CANCEL);
            auto* click = new wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL);
            click->SetEventObject(cancel);
            wxQueueEvent(cancel->GetEventHandler(), click);
            record_.clickedAt = clock_.NowMs();
        }
    }
    void SetText(const std::string& text) override { window_.SetText(text); }
    void PumpMessages() override { window_.PumpMessages(); }
    bool IsCancelled() override {
        const bool cancelled = window_.IsCancelled();
        // Only the first time a cancel is observed is stamped, which gives the delay from click to
        // response in fake milliseconds.
        if (cancelled && record_.seenAt < 0) record_.seenAt = clock_.NowMs();
        return cancelled;
    }
    int GetUpper() const override { return window_.GetUpper(); }
    int GetPos() const override { return window_.GetPos(); }

private:
    CProgressWnd window_;
    FakeClock& clock_;
    Record& record_;
};

}  // namespace

// With the pump paced to a yield every 50 ms, Cancel during Pull All is
// still answered within 100 ms and the pull stops there.
TEST(PushPullUi, CancelDuringPullAllIsAnsweredWithinAHundredMilliseconds) {
    sim::SimulatorOptions options;
    options.address = "127.0.0.137";
    sim::Simulator sim(options);
    sim.Start();

    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    RecordingErrorLog errorLog;
    ScopedErrorLogSink scopedErrorLog(&errorLog);

    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    ConfigDocument& data = doc->Session().Document();
    data.SetIPAddress(0x7F000089u);
    data.FormatIPAddress();
    ASSERT_EQ(doc->Connect(false, false), kLinkOnline);
    auto* host = dynamic_cast<DocumentTransferHost*>(&doc->GetTransferHost());
    ASSERT_NE(host, nullptr);
    FakeClock clock;
    PacedWindow::Record record;
    // The click is queued at step 400, partway through the pull; the last checks show the pull has
    // more values than the steps it took.
    record.clickAt = 400;
    // Every progress window the host opens during the pull is a PacedWindow sharing this clock and
    // record.
    host->createProgress = [&](const std::string& caption) -> std::unique_ptr<IProgress> {
        return std::make_unique<PacedWindow>(caption, clock, record);
    };

    EXPECT_EQ(doc->PullAll(), 0);
    // Reset while clock and record still exist: t was declared before them and outlives them, so a
    // lambda left in place would hold dangling references.
    host->createProgress = nullptr;
    ASSERT_GE(record.clickedAt, 0);
    ASSERT_GE(record.seenAt, 0);
    // Both limits are 100: at most 100 fake milliseconds from the click to the window reporting
    // the cancel, and at most 100 values transferred in between.
    EXPECT_LE(record.seenAt - record.clickedAt, 100);
    EXPECT_LE(record.stepsAfterClick, 100);
    EXPECT_LT(record.steps, data.GetTotalParamCount());
    // About one yield every 50 steps of 1 ms, not one a step.
    EXPECT_LE(record.yields, record.steps / CProgressWnd::kRepaintMs + 3);
}

TEST(PushPullUi, PushAllAndOnlineEditThroughTheDocument) {
    sim::SimulatorOptions options;
    options.address = "127.0.0.65";
    sim::Simulator sim(options);
    sim.Start();
    sim.Controller().SetVerifyPolls(1);

    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    RecordingErrorLog errorLog;
    ScopedErrorLogSink scopedErrorLog(&errorLog);

    auto* doc = dynamic_cast<CFerrolynDoc*>(t.NewConfigDocument());
    ASSERT_NE(doc, nullptr);
    ConfigDocument& data = doc->Session().Document();
    data.SetIPAddress(0x7F000041u);
    data.FormatIPAddress();
    // Before any connection, the ribbon shows neither Pull All nor Push All as enabled.
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_READALL));
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_DUMPALL));
    // A quick connect may pull but not push everything.
    ASSERT_EQ(doc->Connect(true, false), kLinkReadOnly);
    EXPECT_TRUE(ShownEnabled(t.Frame(), ID_READALL));
    EXPECT_FALSE(ShownEnabled(t.Frame(), ID_DUMPALL));
    ASSERT_EQ(doc->Connect(false, false), kLinkOnline);
    EXPECT_TRUE(ShownEnabled(t.Frame(), ID_DUMPALL));

    CDirectory* meter = MeterDirectory(*doc, 19);
    ASSERT_NE(meter, nullptr);
    CParam* factor = FindIn(*meter, "k_factor");
    ASSERT_NE(factor, nullptr);
    factor->SetValue("123.4", 19);
    // Cleared after the edit, so the modified state seen after Push All comes from the push and
    // not from this edit.
    doc->Modify(false);

    // Push All reports in the program's progress window.
    auto* host = dynamic_cast<DocumentTransferHost*>(&doc->GetTransferHost());
    ASSERT_NE(host, nullptr);
    // The program's own factory is kept so the wrapper can delegate to it and be put back
    // afterwards; only captions of windows that really are CProgressWnd are recorded.
    const ProgressFactory programWindows = host->createProgress;
    std::vector<std::string> windows;
    host->createProgress = [&](const std::string& caption) {
        std::unique_ptr<IProgress> progress = MakeProgress(programWindows, caption);
        if (dynamic_cast<CProgressWnd*>(progress.get())) windows.push_back(caption);
        return progress;
    };
    doc->OnDumpAll();
    host->createProgress = programWindows;
    // Pump lets events queued by the push finish before the checks.
    t.Pump();
    // Exactly one program progress window was opened during the push, and its caption includes the
    // document's title.
    EXPECT_EQ(windows, std::vector<std::string>{"Writing data in " + host->Title() + " to TW4-1000"});
    // The streamed message is evaluated only when the check fails, that is when Lines() is
    // non-empty, so front() is valid there.
    EXPECT_TRUE(errorLog.Lines().empty()) << errorLog.Lines().front().second;
    EXPECT_EQ(sim.Controller().Value("meter_config", "k_factor", {2}, 4), "123.400");
    EXPECT_EQ(sim.Controller().CountEvents("LO"), 2u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetLinkState(), kLinkOnline);
    // No message box was raised during the push.
    EXPECT_TRUE(t.messages.Requests().empty());

    // The list view's edit on a live link goes to the controller at once.
    ParamEditRequest edit{doc->Session(), *meter, *factor, 19, factor->GetValue(19), "77", -1};
    // The edit carries the current value as the old one and "77" as the new one. On an online link
    // it reaches the controller at once, which stores it with three decimals like 123.400 above,
    // and the local value reads back the same.
    EXPECT_TRUE(ApplyParamEdit(edit));
    EXPECT_EQ(sim.Controller().Value("meter_config", "k_factor", {2}, 4), "77.000");
    EXPECT_EQ(factor->GetValue(19), "77.000");
}
