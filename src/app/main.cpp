#include <wx/app.h>

#include "app/FerrolynApp.h"

wxIMPLEMENT_APP(ferrolyn::FerrolynApp);
