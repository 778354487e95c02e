#include <wx/app.h>

#include "shell/ui/CFerrolynApp.h"

wxIMPLEMENT_APP(ferrolyn::CFerrolynApp);
