#include <wx/app.h>

#include "app/FerrolynApp.h"
#include "shell/CommandLine.h"

wxIMPLEMENT_APP_NO_MAIN(ferrolyn::FerrolynApp);

int main(int argc, char** argv) {
    const int status = wxEntry(argc, argv);
    // The framework ends a start that failed (no display, no template, an
    // error during start-up) with -1; scripts read the documented 1.
    return status < 0 ? ferrolyn::kExitStartFailed : status;
}
