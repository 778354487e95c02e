#include <wx/app.h>

#include "app/FerrolynApp.h"
#include "platform/MemoryLimit.h"
#include "platform/StandardDescriptors.h"
#include "shell/CommandLine.h"
#include "shell/Messages.h"

wxIMPLEMENT_APP_NO_MAIN(ferrolyn::FerrolynApp);

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard output would
    // otherwise become the display connection, and a silent run's message
    // would be written into it.
    ferrolyn::FillClosedStandardDescriptors();
    // Before the toolkit starts: under too small a limit it would die of a
    // signal somewhere inside, with no word to the script that started it.
    if (const std::string shortfall = ferrolyn::AddressSpaceShortfall(ferrolyn::AddressSpaceLimit());
        !shortfall.empty()) {
        ferrolyn::PrintMessageLine(shortfall);
        return ferrolyn::kExitStartFailed;
    }
    const int status = wxEntry(argc, argv);
    // The framework ends a start that failed (no display, no template, an
    // error during start-up) with -1; scripts read the documented 1.
    return status < 0 ? ferrolyn::kExitStartFailed : status;
}
