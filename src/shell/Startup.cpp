/*
 * Settles where the data files live. It checks the current folder first, then a per-user data
 * folder, seeding that folder from the first system data folder that holds the template. When
 * neither works it returns a message instead. The inputs come in a struct, so tests can pass their
 * own folders, while CurrentDataFolderInputs fills it from this process. The DEBUG switch is read
 * here too.
 */
#include "shell/Startup.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/DataFolders.h"

namespace fs = std::filesystem;

namespace ferrolyn {

std::string DataFolderPath;

bool DebugRequested() {
    const char* v = std::getenv("DEBUG");
    if (!v) return false;
    // A value longer than 127 characters is refused even if it begins with "YES".
    if (std::strlen(v) > 127) return false;
    return std::strcmp(v, "YES") == 0;
}

namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool CopyOver(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    // Sizes are compared after the copy, so a short copy counts as a failure.
    return !ec && fs::file_size(to, ec) == fs::file_size(from, ec) && !ec;
}

}  // namespace

DataFolderResult SettleDataFolder(const DataFolderInputs& in) {
    DataFolderResult r;
    const std::string tw4 = "DefaultTW4.dat";
    const std::string ddb = "Default_DriverDB.dat";
    const std::string missing = "Unable to find DefaultTW4.dat. Ferrolyn cannot start.";

    // currentFolder must end with "/", because file names are appended to it directly.
    if (FileExists(in.currentFolder + tw4)) {
        // Kept absolute so that a later change of the working directory
        // cannot move the data files away from under the program.
        r.ok = true;
        r.folder = in.currentFolder;
        return r;
    }
    // Without a per-user data home there is nowhere to seed, so start-up stops here.
    if (in.userDataHome.empty()) {
        r.message = "Unable to get to AppData...";
        return r;
    }
    const std::string relative = "Pellmor/Ferrolyn/" + in.versionText + "/";
    std::string base = in.userDataHome;
    // back() is reached only after the empty check above.
    if (base.back() != '/') base += '/';
    const std::string folder = base + relative;

    // Seeding runs only when the user copy lacks the template, so an existing user copy is never
    // overwritten.
    if (!FileExists(folder + tw4)) {
        for (const auto& dir : in.systemDataDirs) {
            std::string common = dir;
            if (common.back() != '/') common += '/';
            common += relative;
            if (!FileExists(common + tw4)) continue;
            // Every missing level (the XDG folder itself may not exist yet).
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (ec) {
                r.message = "Unable to create the folder " + folder + ": " + ec.message();
                return r;
            }
            if (!CopyOver(common + tw4, folder + tw4)) {
                r.message = "Unable to copy " + common + tw4 + " to " + folder + ".";
                return r;
            }
            // The driver database is optional and is copied only when the system folder has it,
            // but a failed copy still ends start-up.
            if (FileExists(common + ddb) && !CopyOver(common + ddb, folder + ddb)) {
                r.message = "Unable to copy " + common + ddb + " to " + folder + ".";
                return r;
            }
            // Only the first system folder holding the template is used; later ones are ignored.
            break;
        }
    }
    // Also covers the case where no system folder held the template. With an empty versionText the
    // folder path ends in "Ferrolyn//".
    if (!FileExists(folder + tw4)) {
        r.message = missing;
        return r;
    }
    r.ok = true;
    r.folder = folder;
    return r;
}

DataFolderInputs CurrentDataFolderInputs() {
    DataFolderInputs in;
    in.currentFolder = CurrentFolder();
    in.userDataHome = UserDataHome();
    in.systemDataDirs = SystemDataDirs();
    in.versionText = VersionFolderText();
    return in;
}

}  // namespace ferrolyn
