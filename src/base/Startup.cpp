#include "base/Startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/DataFolders.h"
#include "platform/Sha256.h"
#include "platform/TempFile.h"

namespace ferrolyn {

std::string DataFolderPath;

bool DebugRequested() {
    const char* v = std::getenv("DEBUG");
    if (!v) return false;
    if (std::strlen(v) > 127) return false;
    return std::strcmp(v, "YES") == 0;
}

namespace {

HeldTemplate heldConfig;
HeldTemplate heldDriver;
bool stageApart = false;

uint32_t BigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

// What makes a template unusable as the start of every document: empty, no
// database at all, or shorter than its own header says (a copy cut short by
// a full disk). Empty when it is whole.
std::string TemplateFault(int fd, const std::string& shown) {
    static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return shown + " cannot be read";
    const auto size = static_cast<uintmax_t>(st.st_size);
    const std::string cut = shown + " is not whole (" + std::to_string(size) + " bytes)";
    if (size == 0) return cut;
    unsigned char header[100] = {};
    const ssize_t got = ::pread(fd, header, sizeof header, 0);
    if (got < 0) return shown + " cannot be read";
    if (std::memcmp(header, kMagic, std::min(static_cast<size_t>(got), sizeof kMagic)) != 0)
        return shown + " is not a database";
    if (static_cast<size_t>(got) < sizeof header) return cut;
    uint32_t page = BigEndian(header + 16, 2);
    if (page == 1) page = 65536;
    if (page < 512 || (page & (page - 1)) != 0 || size % page != 0) return cut;
    const uint32_t pages = BigEndian(header + 28, 4);
    const bool countValid = pages != 0 && BigEndian(header + 92, 4) == BigEndian(header + 24, 4);
    return !countValid || size >= uintmax_t{pages} * page ? std::string() : cut;
}

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// What identifies the installed template a copy was made from.
struct Origin {
    int64_t size = 0;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    std::string digest;

    std::string Text() const {
        return "size " + std::to_string(size) + "\nmodified " + std::to_string(seconds) + "." +
               std::to_string(nanoseconds) + "\nsha256 " + digest + "\n";
    }
};

Origin OriginOf(int fd, std::string digest) {
    struct stat st {};
    ::fstat(fd, &st);
    return {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, std::move(digest)};
}

std::optional<Origin> ReadOrigin(const HeldDescriptor& folder, const std::string& name) {
    HeldDescriptor file(::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    char text[512] = {};
    const ssize_t got = ::pread(file.Get(), text, sizeof text - 1, 0);
    if (got <= 0) return std::nullopt;
    Origin o;
    char digest[65] = {};
    long long size = 0, seconds = 0, nanoseconds = 0;
    if (std::sscanf(text, "size %lld\nmodified %lld.%lld\nsha256 %64s", &size, &seconds, &nanoseconds, digest) != 4 ||
        std::strlen(digest) != 64)
        return std::nullopt;
    o.size = size;
    o.seconds = seconds;
    o.nanoseconds = nanoseconds;
    o.digest = digest;
    return o;
}

// An installed template: the first system data folder that holds a whole one.
struct Installed {
    std::string path;
    HeldDescriptor file;
};

Installed FindInstalled(const DataFolderInputs& in, const std::string& relative, const std::string& name,
                        std::string& notice) {
    for (const auto& dir : in.systemDataDirs) {
        const std::string folder = WithSlash(dir) + relative;
        TrustedFolder held = OpenTrustedFolder(folder, false);
        if (!held.folder) {
            if (held.untrusted) notice += folder + " was passed over: " + held.refusal + ".\n";
            continue;
        }
        std::string reason;
        bool missing = false;
        HeldDescriptor file = OpenTrustedFile(held.folder, name, folder + name, reason, missing);
        if (file && TemplateFault(file.Get(), folder + name).empty()) return {folder + name, std::move(file)};
    }
    return {};
}

class UserFolder {
public:
    UserFolder(const DataFolderInputs& in, DataFolderResult& r) : in_(in), r_(r) {}

    // False with the start-up message.
    bool Settle(bool config, bool driver) {
        if (in_.userDataHome.empty()) {
            r_.message = "Unable to get to AppData...";
            return false;
        }
        folder_ = WithSlash(in_.userDataHome) + relative_;
        TrustedFolder held = OpenTrustedFolder(folder_, false);
        if (!held.folder && !held.missing && !held.untrusted) {
            r_.message = "Unable to create the folder " + folder_ + ": " + held.refusal;
            return false;
        }
        held_ = std::move(held.folder);
        passedOver_ = held.untrusted;
        if (passedOver_)
            r_.notice += "The data folder " + folder_ + " was passed over: " + held.refusal +
                         ". The templates come from the installed folder.\n";
        if (config && !SettleOne(kConfigTemplateName, r_.configTemplate, true)) return false;
        if (driver && !SettleOne(kDriverTemplateName, r_.driverTemplate, false)) return false;
        if (!config) return true;
        // Passed over, the installed folder is the data folder of the run.
        const std::string& used = r_.configTemplate.path;
        r_.folder = passedOver_ ? used.substr(0, used.size() - kConfigTemplateName.size()) : folder_;
        r_.passedOver = passedOver_;
        return true;
    }

private:
    bool SettleOne(const std::string& name, HeldTemplate& out, bool needed) {
        std::string notice;
        Installed installed = FindInstalled(in_, relative_, name, notice);
        if (passedOver_) {
            if (installed.file) {
                out = {installed.path, std::move(installed.file)};
                return true;
            }
            r_.notice += notice;
            if (!needed) return true;
            r_.message = "Unable to find " + name + ". Ferrolyn cannot start.";
            return false;
        }
        const std::string shown = folder_ + name;
        std::string fault;
        bool missing = true;
        HeldDescriptor copy;
        if (held_) copy = OpenTrustedFile(held_, name, shown, fault, missing);
        if (copy) fault = TemplateFault(copy.Get(), shown);
        if (!fault.empty() || !copy) {
            if (installed.file) return Seed(installed, name, out);
            r_.notice += notice;
            if (missing) {
                if (!needed) return true;
                r_.message = "Unable to find " + name + ". Ferrolyn cannot start.";
                return false;
            }
            if (!needed) {
                r_.notice += fault + "; no driver database can be made until the program is installed again, "
                                     "which copies it anew.\n";
                return true;
            }
            r_.message = "Ferrolyn cannot start: " + fault +
                         ", and no installed template was found to copy in its place. Install the program again, "
                         "or start it in a folder that holds a whole " + name + ".";
            return false;
        }
        if (installed.file && !Current(installed, name, copy)) return Seed(installed, name, out);
        out = {shown, std::move(copy)};
        return true;
    }

    // Whether the copy may stay: it is the installed template's, or the user
    // changed it (said in the notice). False when it is an older installed
    // template's, to be copied again.
    bool Current(const Installed& installed, const std::string& name, const HeldDescriptor& copy) {
        const std::optional<Origin> recorded = ReadOrigin(held_, name + ".origin");
        const Origin now = OriginOf(installed.file.Get(), {});
        if (recorded && recorded->size == now.size && recorded->seconds == now.seconds &&
            recorded->nanoseconds == now.nanoseconds)
            return true;
        const std::string digest = Sha256OfFile(installed.file.Get());
        if (digest.empty()) return true;
        if (recorded && recorded->digest == digest) {
            // The same bytes installed anew: only what identifies them changed.
            WriteOrigin(name, OriginOf(installed.file.Get(), digest));
            return true;
        }
        const std::string copyDigest = Sha256OfFile(copy.Get());
        if (copyDigest == digest) {
            WriteOrigin(name, OriginOf(installed.file.Get(), digest));
            return true;
        }
        if (recorded && copyDigest == recorded->digest) return false;
        r_.notice += folder_ + name +
                     (recorded ? " was changed since it was copied, and the installed "
                               : " was not copied from the installed ") +
                     installed.path + (recorded ? " has changed since" : " by this version") +
                     ": the copy is kept. Remove it to have the installed template copied in its place.\n";
        return true;
    }

    bool Seed(const Installed& installed, const std::string& name, HeldTemplate& out) {
        if (!held_) {
            TrustedFolder made = OpenTrustedFolder(folder_, true);
            if (!made.folder) {
                r_.message = "Unable to create the folder " + folder_ + ": " + made.refusal;
                return false;
            }
            held_ = std::move(made.folder);
        }
        // A FIFO, socket or device at the program's own name is no template
        // and would refuse the replacement for good: only the name goes.
        struct stat entry {};
        if (::fstatat(held_.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISFIFO(entry.st_mode) || S_ISSOCK(entry.st_mode) || S_ISCHR(entry.st_mode) || S_ISBLK(entry.st_mode)))
            ::unlinkat(held_.Get(), name.c_str(), 0);
        // Digest and copy both read the one held file, so the record names
        // the bytes that were copied.
        const std::string digest = Sha256OfFile(installed.file.Get());
        std::string error;
        // The data folder's names are the program's own: a link there is replaced, never followed.
        if (!ReplaceFileWithCopy(installed.file.OpenPath(), folder_ + name, error, TargetName::Own)) {
            r_.message = "Unable to copy " + installed.path + " to " + folder_ + ".\n\n" + error;
            return false;
        }
        WriteOrigin(name, OriginOf(installed.file.Get(), digest));
        CloseToOthers(name);
        std::string reason;
        bool missing = false;
        out = {folder_ + name, OpenTrustedFile(held_, name, folder_ + name, reason, missing)};
        if (out.file) return true;
        r_.message = "Ferrolyn cannot start: " + reason + ".";
        return false;
    }

    void WriteOrigin(const std::string& name, const Origin& origin) {
        const std::string text = origin.Text();
        TempFile file({}, TargetName::Own);
        // Without the record the next start compares the files' bytes again.
        if (file.CreateWithBytes(text.data(), text.size(), folder_ + name + ".origin")) file.Commit();
        CloseToOthers(name + ".origin");
    }

    // A copy made under a umask that leaves it open to the group (002)
    // would fail the check every start makes: nobody but the user writes it.
    void CloseToOthers(const std::string& name) {
        HeldDescriptor file(::openat(held_.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (file && ::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::fchmod(file.Get(), st.st_mode & ~mode_t(S_IWGRP | S_IWOTH));
    }

    const DataFolderInputs& in_;
    DataFolderResult& r_;
    const std::string relative_ = "Pellmor/Ferrolyn/" + in_.versionText + "/";
    std::string folder_;
    HeldDescriptor held_;
    bool passedOver_ = false;
};

}  // namespace

DataFolderResult SettleDataFolder(const DataFolderInputs& in) {
    DataFolderResult r;
    struct stat entry {};
    if (::lstat((in.currentFolder + kConfigTemplateName).c_str(), &entry) == 0) {
        // Judged as the kernel would judge the way to it, then held: a folder
        // on the way that another user renames later changes nothing.
        TrustedFolder cwd = OpenTrustedFolder(in.currentFolder, false);
        std::string reason;
        bool missing = false;
        HeldDescriptor tw4;
        if (cwd.folder) {
            tw4 = OpenTrustedFile(cwd.folder, kConfigTemplateName, in.currentFolder + kConfigTemplateName, reason,
                                  missing);
        } else {
            reason = in.currentFolder + kConfigTemplateName + " is in a folder that cannot be trusted (" +
                     cwd.refusal + ")";
        }
        if (tw4) {
            // Kept absolute so that a later change of the working directory
            // cannot move the data files away from under the program.
            r.ok = true;
            r.folder = in.currentFolder;
            r.configTemplate = {in.currentFolder + kConfigTemplateName, std::move(tw4)};
            const std::string driver = in.currentFolder + kDriverTemplateName;
            HeldDescriptor ddb = OpenTrustedFile(cwd.folder, kDriverTemplateName, driver, reason, missing);
            if (ddb || missing) {
                r.driverTemplate = {driver, std::move(ddb)};
                return r;
            }
            // The driver template then comes from the user's own data folder.
            r.notice = reason + "; it was not used.\n";
            UserFolder(in, r).Settle(false, true);
            return r;
        }
        r.notice = reason + "; it was not used.\n";
    }
    if (!UserFolder(in, r).Settle(true, true)) return r;
    r.ok = true;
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

void HoldTemplates(DataFolderResult& settled) {
    heldConfig = std::move(settled.configTemplate);
    heldDriver = std::move(settled.driverTemplate);
    stageApart = settled.passedOver;
}

std::string TemplateOpenPath(const std::string& name) {
    const HeldTemplate& held = name == kConfigTemplateName ? heldConfig : heldDriver;
    if (held.file) return held.file.OpenPath();
    return held.path.empty() ? DataFolderPath + name : held.path;
}

std::string TemplateShownPath(const std::string& name) {
    const HeldTemplate& held = name == kConfigTemplateName ? heldConfig : heldDriver;
    return held.path.empty() ? DataFolderPath + name : held.path;
}

bool DataFolderPassedOver() { return stageApart; }

bool MakeStagingFolder(PrivateFolder& folder, std::string& error) {
    if (!folder.Make("ferrolyn-stage-", error)) return false;
    // The superuser started with another user's environment may have that
    // user's TMPDIR, where the folder could be swapped for a link between
    // the staging and the clean-up.
    const TrustedFolder held = OpenTrustedFolder(folder.Path(), false);
    if (held.folder) return true;
    error = "the temporary folder was passed over: " + held.refusal;
    folder.Remove();
    return false;
}

}  // namespace ferrolyn
