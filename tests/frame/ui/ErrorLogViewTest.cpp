// The error-log view: title, lines, copy text, one view per logged document.
#include <gtest/gtest.h>

#include "FrameTestApp.h"
#include "base/ErrorLog.h"
#include "base/ui/CConfigDocBase.h"
#include "frame/ui/CErrorLogView.h"
#include "frame/ui/CMainFrame.h"

using namespace ferrolyn;

TEST(ErrorLogView, LinesTitleAndCopy) {
    FrameTestApp t;
    ASSERT_TRUE(t.Start());
    CMainFrame& f = t.Frame();
    auto* a = dynamic_cast<CConfigDocBase*>(t.NewConfigDocument());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(f.GetErrorLogView(), nullptr);
    f.ClearErrorLog();  // nothing to clear yet

    LogError("Meter 1 K-factor: NO 05", a->ErrorLogKey());
    LogError("Arm 2 preset: timed out", a->ErrorLogKey());
    f.LogError("Product \xe2\x82\xac \xe4\xb8\xad", a->ErrorLogKey());
    t.Pump();
    CErrorLogView* view = f.GetErrorLogView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), a);
    EXPECT_EQ(view->WindowTitle(), "Download Error Log - " + a->GetUserReadableName());
    ASSERT_EQ(view->LineCount(), 3);
    EXPECT_EQ(view->Line(0), "Meter 1 K-factor: NO 05");
    EXPECT_EQ(view->Line(2), "Product \xe2\x82\xac ?");
    EXPECT_EQ(view->CopyText(), "");
    view->SelectAllLines();
    EXPECT_EQ(view->CopyText(), "Meter 1 K-factor: NO 05\r\nArm 2 preset: timed out\r\nProduct \xe2\x82\xac ?\r\n");

    ClearErrorLog();
    EXPECT_EQ(view->LineCount(), 0);
    EXPECT_EQ(f.GetErrorLogView(), view);

    // A second document's failures go to a log of its own.
    auto* b = dynamic_cast<CConfigDocBase*>(t.NewConfigDocument());
    ASSERT_NE(b, nullptr);
    LogError("Bay 3: link lost", b->ErrorLogKey());
    t.Pump();
    CErrorLogView* second = f.GetErrorLogView();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetDocument(), b);
    EXPECT_EQ(second->WindowTitle(), "Download Error Log - " + b->GetUserReadableName());
    EXPECT_EQ(second->LineCount(), 1);
    // The first document stays open without its log.
    EXPECT_EQ(t.Docs().GetDocumentsVector().size(), 2u);

    // Closing the log leaves its document open.
    second->CloseLogWindow();
    t.Pump();
    EXPECT_EQ(f.GetErrorLogView(), nullptr);
    EXPECT_EQ(t.Docs().GetDocumentsVector().size(), 2u);

    // Closing a configuration window while its log is open keeps the
    // document for the log; closing the log then ends the document.
    LogError("Bay 3: link lost again", b->ErrorLogKey());
    t.Pump();
    ASSERT_NE(f.GetErrorLogView(), nullptr);
    wxWindow* configWindow = nullptr;
    for (wxView* v : b->GetViewsVector())
        if (v != f.GetErrorLogView()) configWindow = v->GetFrame();
    ASSERT_NE(configWindow, nullptr);
    EXPECT_TRUE(configWindow->Close());
    t.Pump();
    EXPECT_EQ(t.Docs().GetDocumentsVector().size(), 2u);
    ASSERT_EQ(b->GetViewsVector().size(), 1u);
    EXPECT_EQ(f.GetErrorLogView()->LineCount(), 1);
    f.GetErrorLogView()->CloseLogWindow();
    t.Pump();
    EXPECT_EQ(t.Docs().GetDocumentsVector().size(), 1u);

    t.messages.Clear();
    int stranger = 0;
    LogError("lost", &stranger);
    LogError("lost", nullptr);
    EXPECT_EQ(t.messages.Texts(), (std::vector<std::string>(2, "Unable to create log view - document retrieval resulted in NULL")));
    EXPECT_EQ(f.GetErrorLogView(), nullptr);
}
