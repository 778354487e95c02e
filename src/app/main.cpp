#include <wx/app.h>
#include <wx/log.h>

#include <csignal>
#include <memory>

#include "app/FerrolynApp.h"
#include "platform/MemoryLimit.h"
#include "platform/StandardDescriptors.h"
#include "platform/ui/WxText.h"
#include "base/CommandLine.h"
#include "base/Messages.h"

wxIMPLEMENT_APP_NO_MAIN(ferrolyn::FerrolynApp);

namespace {

// What the toolkit says while it starts, before the program's own gate is
// up ("Unable to initialize GTK+, is DISPLAY set properly?"): a silent run
// prints it as its reason line, and standard error keeps it as well.
class SilentStartLog : public wxLog {
public:
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        if (level <= wxLOG_Message) ferrolyn::PrintMessageLine(ferrolyn::ToUtf8(msg));
        standardError_->LogRecord(level, msg, info);
    }

private:
    std::unique_ptr<wxLogStderr> standardError_ = std::make_unique<wxLogStderr>();
};

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard output would
    // otherwise become the display connection, and a silent run's message
    // would be written into it.
    ferrolyn::FillClosedStandardDescriptors();
    // A file size limit (ulimit -f) would kill the program in the middle of
    // a write; ignored, the write fails with EFBIG, which the writer reports
    // and cleans up after like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before the toolkit starts: under too small a limit it would die of a
    // signal somewhere inside, with no word to the script that started it.
    if (const std::string shortfall = ferrolyn::AddressSpaceShortfall(ferrolyn::AddressSpaceLimit());
        !shortfall.empty()) {
        ferrolyn::PrintMessageLine(shortfall);
        return ferrolyn::kExitStartFailed;
    }
    if (ferrolyn::ParseOwnCommandLine(argc, argv).silent) {
        ferrolyn::ConsoleMode = true;
        delete wxLog::SetActiveTarget(new SilentStartLog);
    }
    const int status = wxEntry(argc, argv);
    // The framework ends a start that failed (no display, no template, an
    // error during start-up) with -1; scripts read the documented 1.
    return status < 0 ? ferrolyn::kExitStartFailed : status;
}
