#pragma once
// The display-free steps of start-up: the DEBUG switch and the data folder.
#include <string>
#include <vector>

namespace ferrolyn {

// The folder that holds "DefaultTW4.dat" and the other data files: an
// absolute path ending with "/" (empty only before start-up settles it).
extern std::string DataFolderPath;
// The folder that holds "Default_DriverDB.dat" when it is not DataFolderPath
// (the working folder's copy was not used); empty otherwise.
extern std::string DriverDbFolderPath;

// True when the environment variable DEBUG is exactly "YES" (and fits the
// 127 characters the value has always been read into).
bool DebugRequested();

struct DataFolderInputs {
    std::string currentFolder;             // with "/"
    std::string userDataHome;              // XDG_DATA_HOME, empty when unknown
    std::vector<std::string> systemDataDirs;
    std::string versionText;               // "major.minor", may be empty
};

struct DataFolderResult {
    bool ok = false;
    std::string folder;        // empty: current directory
    std::string driverFolder;  // DriverDbFolderPath
    std::string message;       // shown as a plain box when !ok
    std::string notice;        // when ok: the templates that were not used, and why
};

// Settles the data folder: the current directory when it holds the template
// and that template can be trusted (the user's own or the superuser's, in a
// folder others may not write); otherwise <userDataHome>/Pellmor/Ferrolyn/
// <version>/, seeded from the first system data folder that holds the
// templates whenever a template there is missing or not whole (a copy cut
// short). Seeding replaces each template as a save does: a copy that fails
// leaves no partial file.
DataFolderResult SettleDataFolder(const DataFolderInputs& in);

// The inputs of this process (current folder, XDG folders, compiled version).
DataFolderInputs CurrentDataFolderInputs();

}  // namespace ferrolyn
