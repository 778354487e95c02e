#pragma once
// The display-free steps of start-up: the DEBUG switch and the data folder.
#include <string>
#include <vector>

namespace ferrolyn {

// The folder that holds "DefaultTW4.dat" and the other data files: an
// absolute path ending with "/" (empty only before start-up settles it).
extern std::string DataFolderPath;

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
    std::string folder;   // empty: current directory
    std::string message;  // shown as a plain box when !ok
};

// Settles the data folder: the current directory when it holds the template;
// otherwise <userDataHome>/Pellmor/Ferrolyn/<version>/, seeded on first run
// from the first system data folder that holds the templates.
DataFolderResult SettleDataFolder(const DataFolderInputs& in);

// The inputs of this process (current folder, XDG folders, compiled version).
DataFolderInputs CurrentDataFolderInputs();

}  // namespace ferrolyn
