#pragma once
// The display-free steps of start-up: the DEBUG switch and the data folder.
#include <string>
#include <vector>

#include "platform/PrivateFolder.h"
#include "platform/TrustedFolder.h"

namespace ferrolyn {

// The folder that holds "DefaultTW4.dat" and the other data files: an
// absolute path ending with "/" (empty only before start-up settles it).
extern std::string DataFolderPath;

inline const std::string kConfigTemplateName = "DefaultTW4.dat";
inline const std::string kDriverTemplateName = "Default_DriverDB.dat";

// True when the environment variable DEBUG is exactly "YES" (and fits the
// 127 characters the value has always been read into).
bool DebugRequested();

struct DataFolderInputs {
    std::string currentFolder;             // with "/"
    std::string userDataHome;              // XDG_DATA_HOME, empty when unknown
    std::vector<std::string> systemDataDirs;
    std::string versionText;               // "major.minor", may be empty
};

// A template as start-up judged it: held open from then on, so every
// document of the run starts from that file, whatever is later renamed or
// put in its place.
struct HeldTemplate {
    std::string path;     // where it was found; what messages name
    HeldDescriptor file;  // empty when there is none
};

struct DataFolderResult {
    bool ok = false;
    std::string folder;        // empty: current directory
    std::string message;       // shown as a plain box when !ok
    std::string notice;        // when ok: the folders and templates that were not used, and why
    bool passedOver = false;   // folder is the installed one: nobody's to write
    HeldTemplate configTemplate;
    HeldTemplate driverTemplate;
};

// Settles the data folder and the two templates, each on its own. The
// current directory's template is used when it can be trusted (the user's
// own or the superuser's, and every folder above it closed to others as
// OpenTrustedFolder judges). Otherwise <userDataHome>/Pellmor/Ferrolyn/
// <version>/, when it and the folders above it can be trusted: each template
// there is copied from the first system data folder that holds it whenever
// the copy is missing, not whole, no database, or was made from an
// installed template that has changed since (a copy the user changed is
// then kept, and the notice says why). "<template>.origin" beside each copy
// keeps the size, time and SHA-256 of the installed file it came from. A
// data folder that cannot be trusted is passed over: the templates come
// from the installed folder, which becomes the data folder, and the notice
// says so. Seeding replaces each template as a save does: a copy that fails
// leaves no partial file.
DataFolderResult SettleDataFolder(const DataFolderInputs& in);

// The inputs of this process (current folder, XDG folders, compiled version).
DataFolderInputs CurrentDataFolderInputs();

// Keeps the settled templates open for the rest of the run.
void HoldTemplates(DataFolderResult& settled);
// The name to open or copy a template through: the held file itself when
// start-up settled one, else DataFolderPath + name.
std::string TemplateOpenPath(const std::string& name);
// The template's path for messages.
std::string TemplateShownPath(const std::string& name);
// Whether start-up passed the data folder over for the installed one, which
// is nobody's to write: file transfers then build and receive their files
// in a private folder of their own (MakeStagingFolder), not in it.
bool DataFolderPassedOver();
// Makes a private folder for one transfer's files, only where no other user
// could rename it away and put a link in its place. False with the reason.
bool MakeStagingFolder(PrivateFolder& folder, std::string& error);

}  // namespace ferrolyn
