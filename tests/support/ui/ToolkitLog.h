#pragma once
// The framework's own error, warning and information messages in a window
// test. Its default target keeps them for a box shown at the next idle time
// or at the toolkit's clean-up; nobody answers that box in a test, which then
// hangs until it is killed, with no word of why. Here each message is
// printed and fails the test at once.
#include <gtest/gtest.h>
#include <wx/log.h>

#include <cstdio>

namespace ferrolyn::test {

class ToolkitLog : public wxLog {
public:
    // Makes a new one the active target (the framework deletes it at its
    // clean-up).
    static void Install() { delete wxLog::SetActiveTarget(new ToolkitLog); }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override {
        // Status-bar texts, details and debugging output show no box.
        if (level > wxLOG_Message) return;
        const wxScopedCharBuffer utf8 = text.utf8_str();
        std::fprintf(stderr, "toolkit message: %s\n", utf8.data());
        ADD_FAILURE() << "the toolkit reported: " << utf8.data();
    }
};

}  // namespace ferrolyn::test
