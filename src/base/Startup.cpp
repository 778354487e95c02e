#include "base/Startup.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/DataFolders.h"
#include "platform/PathRules.h"
#include "platform/TempFile.h"

namespace fs = std::filesystem;

namespace ferrolyn {

std::string DataFolderPath;

bool DebugRequested() {
    const char* v = std::getenv("DEBUG");
    if (!v) return false;
    if (std::strlen(v) > 127) return false;
    return std::strcmp(v, "YES") == 0;
}

std::string DriverDbFolderPath;

namespace {

const std::string kTw4 = "DefaultTW4.dat";
const std::string kDdb = "Default_DriverDB.dat";

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

uint32_t BigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

// Whether a database file is as long as its own header says: a copy cut
// short (a full disk during an earlier seed) is not. A file that is no
// database at all is not this check's to judge.
bool IsWhole(const std::string& path, std::string& reason) {
    static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::ifstream in(path, std::ios::binary);
    unsigned char header[100] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const size_t got = static_cast<size_t>(in.gcount());
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return true;
    reason = path + " is not whole (" + std::to_string(size) + " bytes)";
    if (size == 0) return false;
    if (std::memcmp(header, kMagic, std::min(got, sizeof kMagic)) != 0) return true;
    if (got < sizeof header) return false;
    uint32_t page = BigEndian(header + 16, 2);
    if (page == 1) page = 65536;
    if (page < 512 || (page & (page - 1)) != 0 || size % page != 0) return false;
    const uint32_t pages = BigEndian(header + 28, 4);
    const bool countValid = pages != 0 && BigEndian(header + 92, 4) == BigEndian(header + 24, 4);
    return !countValid || size >= uintmax_t{pages} * page;
}

bool Seed(const std::string& from, const std::string& to, std::string& message) {
    std::string error;
    // The data folder's names are the program's own: a link there is replaced, never followed.
    if (ReplaceFileWithCopy(from, to, error, TargetName::Own)) return true;
    message = "Unable to copy " + from + " to " + FolderOf(to) + "/.\n\n" + error;
    return false;
}

// The user's data folder, seeded where a template is missing or not whole;
// false with the start-up message. notice gains what could not be mended.
bool SettleUserFolder(const DataFolderInputs& in, std::string& folder, std::string& message, std::string& notice) {
    if (in.userDataHome.empty()) {
        message = "Unable to get to AppData...";
        return false;
    }
    const std::string relative = "Pellmor/Ferrolyn/" + in.versionText + "/";
    std::string base = in.userDataHome;
    if (base.back() != '/') base += '/';
    folder = base + relative;

    std::string reason;
    const bool tw4Whole = FileExists(folder + kTw4) && IsWhole(folder + kTw4, reason);
    const bool ddbWhole = !FileExists(folder + kDdb) || IsWhole(folder + kDdb, reason);
    if (!tw4Whole || !ddbWhole) {
        for (const auto& dir : in.systemDataDirs) {
            std::string common = dir;
            if (common.back() != '/') common += '/';
            common += relative;
            std::string ignored;
            if (!FileExists(common + kTw4) || !IsWhole(common + kTw4, ignored)) continue;
            // Every missing level (the XDG folder itself may not exist yet).
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (ec) {
                message = "Unable to create the folder " + folder + ": " + ec.message();
                return false;
            }
            if (!tw4Whole && !Seed(common + kTw4, folder + kTw4, message)) return false;
            if (FileExists(common + kDdb) && (!tw4Whole || !ddbWhole) && !Seed(common + kDdb, folder + kDdb, message))
                return false;
            break;
        }
    }
    if (!FileExists(folder + kTw4)) {
        message = "Unable to find DefaultTW4.dat. Ferrolyn cannot start.";
        return false;
    }
    if (!IsWhole(folder + kTw4, reason)) {
        message = "Ferrolyn cannot start: " + reason + ". Remove it, or install the program again, so that it is "
                  "copied anew.";
        return false;
    }
    if (FileExists(folder + kDdb) && !IsWhole(folder + kDdb, reason))
        notice += reason + "; no driver database can be made from it until it is removed and copied anew.\n";
    return true;
}

}  // namespace

DataFolderResult SettleDataFolder(const DataFolderInputs& in) {
    DataFolderResult r;
    std::string reason;
    if (FileExists(in.currentFolder + kTw4)) {
        if (IsTrustedDataFile(in.currentFolder + kTw4, reason)) {
            // Kept absolute so that a later change of the working directory
            // cannot move the data files away from under the program.
            r.ok = true;
            r.folder = in.currentFolder;
            if (!FileExists(in.currentFolder + kDdb) || IsTrustedDataFile(in.currentFolder + kDdb, reason))
                return r;
            // The driver template then comes from the user's own data folder.
            r.notice = reason + "; it was not used.\n";
            std::string message;
            SettleUserFolder(in, r.driverFolder, message, r.notice);
            return r;
        }
        r.notice = reason + "; it was not used.\n";
    }
    std::string folder;
    if (!SettleUserFolder(in, folder, r.message, r.notice)) return r;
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
