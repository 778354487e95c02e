#pragma once
// A bare wx application for window tests that need no main frame: started
// once for the test program, cleaned up at its end.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "ToolkitLog.h"

namespace ferrolyn::test {

class WxTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        wxApp::SetInstance(new wxApp);
        static int argc = 1;
        static char arg0[] = "ferrolyn-test";
        static char* argv[] = {arg0, nullptr};
        started_ = wxEntryStart(argc, argv);
        ASSERT_TRUE(started_);
        ToolkitLog::Install();
        wxTheApp->CallOnInit();
    }
    // Cleaning up after a start that failed (no display) prints a GTK
    // critical that hides the real reason.
    void TearDown() override {
        if (started_) wxEntryCleanup();
    }

private:
    bool started_ = false;
};

}  // namespace ferrolyn::test
