/*
 * Walks an absolute path one name at a time from "/", keeping a stack of held folder descriptors
 * so that ".." returns to a folder already judged, and judges each folder by fstat on its own
 * descriptor. A link met on the way is expanded in place: its text's names go to the front of the
 * work queue, and absolute text restarts the walk at "/". OpenTrustedFile opens a name under a
 * held folder without following links. When that name is the user's own link, it reaches the
 * link's target folder through OpenTrustedFolder and recurses. Failures come back as refusal or
 * reason text together with the missing flag.
 */
#include "platform/TrustedFolder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

#include "platform/PathRules.h"

namespace ferrolyn {

namespace {

// The superuser counts as a trusted owner alongside the effective user.
bool OwnOrSuperusers(uid_t uid) { return uid == ::geteuid() || uid == 0; }

// The names along a path, "." and empty parts left out.
std::deque<std::string> PartsOf(const std::string& path) {
    std::deque<std::string> parts;
    // A trailing slash yields an empty part, which is dropped; ".." is kept so the walk can pop a
    // held folder.
    for (const auto& part : std::filesystem::path(path).relative_path())
        if (!part.empty() && part != ".") parts.push_back(part.string());
    return parts;
}

std::string Joined(const std::string& folder, const std::string& name) {
    // Joining under "/" gives "/name", not "//name".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // "/a" has its slash at 0 and a name without a slash has none; both yield "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Whether the owner is the only user in the group, as a member or by its
// primary group: where each user has a group of its own (and a umask of 002
// makes every new folder group-writable), the group's write is the owner's.
bool GroupOfOwnerAlone(gid_t gid, uid_t owner) {
    std::vector<char> buffer(65536);
    group entry {};
    group* found = nullptr;
    // A group entry too large for the 64 KiB buffer makes the call fail, and the group then counts
    // as shared.
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    for (char** member = found->gr_mem; member && *member; ++member) {
        const passwd* user = ::getpwnam(*member);
        // Every listed member must resolve to the owner; an unknown name also counts as another
        // user.
        if (!user || user->pw_uid != owner) return false;
    }
    bool alone = true;
    ::setpwent();
    while (const passwd* user = ::getpwent())
        if (user->pw_gid == gid && user->pw_uid != owner) alone = false;
    ::endpwent();
    return alone;
}

bool OthersMayWrite(const struct stat& st) {
    // A mode of 0775 passes when the group holds only the owner, and is refused when the group is
    // shared.
    return (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !GroupOfOwnerAlone(st.st_gid, st.st_uid));
}

// Why the folder cannot be trusted; empty when it can.
std::string Distrust(const std::string& shown, const struct stat& st, bool last) {
    if (!S_ISDIR(st.st_mode)) return shown + " is not a folder";
    // A superuser's sticky folder passes only above the last level: "/tmp" is passed through for
    // "/tmp/x", but as the last folder its mode of 1777 is refused.
    if (!last && (st.st_mode & S_ISVTX) && st.st_uid == 0) return {};
    if (!OwnOrSuperusers(st.st_uid)) return shown + " belongs to another user";
    if (OthersMayWrite(st)) return shown + " may be written by other users";
    return {};
}

// An empty link text leads nowhere.
bool ReadLinkAt(int folder, const std::string& name, std::string& text) {
    // Guarantees non-empty text, so callers may read text.front().
    return ReadLinkTextAt(folder, name, text) && !text.empty();
}

int OpenFolderAt(int parent, const char* name) {
    // Opening the name without following a link means a link swapped in after the check fails
    // here. It does not lead elsewhere; judge then refuses the empty descriptor.
    return ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

TrustedFolder OpenTrustedFolder(const std::string& path, bool make) {
    TrustedFolder out;
    if (path.empty() || path.front() != '/') {
        out.refusal = "\"" + path + "\" is no absolute path";
        return out;
    }
    // The folders from "/" down to the one reached so far, each held, so
    // that ".." goes back to the folder that was judged.
    std::vector<HeldDescriptor> held;
    std::vector<std::string> shown;
    auto restart = [&] {
        held.clear();
        shown.clear();
        // If "/" cannot be opened, the descriptor is empty and the first judge refuses.
        held.emplace_back(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        shown.emplace_back("/");
    };
    restart();
    std::deque<std::string> todo = PartsOf(path);
    // last is true when no names remain, so only the final folder is denied the sticky exemption.
    auto judge = [&](bool last) {
        struct stat st {};
        if (!held.back() || ::fstat(held.back().Get(), &st) != 0) {
            out.refusal = shown.back() + " cannot be opened: " + std::strerror(errno);
            return false;
        }
        out.refusal = Distrust(shown.back(), st, last);
        // untrusted is set only for a real folder refused over ownership or others' write, not for
        // a non-folder or an open failure.
        out.untrusted = !out.refusal.empty() && S_ISDIR(st.st_mode);
        return out.refusal.empty();
    };
    if (!judge(todo.empty())) return out;
    for (int hops = 0; !todo.empty();) {
        const std::string name = std::move(todo.front());
        todo.pop_front();
        // ".." at "/" stays at "/". The folder returned to is judged again, because it may now be
        // the last one.
        if (name == "..") {
            if (held.size() > 1) {
                held.pop_back();
                shown.pop_back();
            }
            if (!judge(todo.empty())) return out;
            continue;
        }
        const int parent = held.back().Get();
        const std::string at = Joined(shown.back(), name);
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                out.refusal = at + " cannot be checked: " + std::strerror(errno);
                return out;
            }
            if (!make) {
                out.missing = true;
                return out;
            }
            // Made the user's own and closed; one made meanwhile by another
            // is judged below like any other.
            if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
                out.refusal = "the folder " + at + " cannot be made: " + std::strerror(errno);
                return out;
            }
            if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                out.refusal = at + " cannot be checked: " + std::strerror(errno);
                return out;
            }
        }
        if (S_ISLNK(st.st_mode)) {
            std::string text;
            // The count spans the whole walk, so a link pointing at itself ends here after 40
            // hops.
            if (++hops > 40) {
                out.refusal = at + ": too many levels of symbolic links";
                return out;
            }
            if (!OwnOrSuperusers(st.st_uid)) {
                out.refusal = at + " is a link that another user made";
                out.untrusted = true;
                return out;
            }
            if (!ReadLinkAt(parent, name, text)) {
                out.refusal = at + " is a link that cannot be read";
                return out;
            }
            // Relative text continues from the folder holding the link. For example, link "d" with
            // text "../x" and remaining "y" leaves the queue as "..", "x", "y".
            if (text.front() == '/') restart();
            std::deque<std::string> more = PartsOf(text);
            todo.insert(todo.begin(), more.begin(), more.end());
            // After a restart "/" must be judged again; relative text needs no judge here, since
            // the current folder is unchanged.
            if (text.front() == '/' && !judge(todo.empty())) return out;
            continue;
        }
        held.emplace_back(OpenFolderAt(parent, name.c_str()));
        shown.push_back(at);
        if (!judge(todo.empty())) return out;
    }
    out.folder = std::move(held.back());
    return out;
}

namespace {

HeldDescriptor OpenFileIn(const HeldDescriptor& folder, const std::string& name, const std::string& shown,
                          std::string& reason, bool& missing, int hops) {
    // O_NONBLOCK keeps the open from waiting on a FIFO. O_NOFOLLOW makes a link fail with ELOOP,
    // which is handled next.
    HeldDescriptor file(
        ::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // An ELOOP whose name is not confirmed as a link falls through to the plain read failure.
    if (!file && errno == ELOOP && ::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        // The user's own link stands for the file it leads to, which is then
        // judged with every folder on its way.
        std::string text;
        if (!OwnOrSuperusers(st.st_uid) || hops > 40 || !ReadLinkAt(folder.Get(), name, text)) {
            reason = shown + " is a link that another user made or that cannot be followed";
            return {};
        }
        // Relative text is taken against the folder of shown: "/home/u/.c/opts" with "real/opts"
        // gives "/home/u/.c/real/opts".
        const std::string target = text.front() == '/' ? text : Joined(ParentOf(shown), text);
        // The target's folder is walked anew from "/" with every folder judged, and nothing is
        // made.
        TrustedFolder next = OpenTrustedFolder(ParentOf(target), false);
        if (!next.folder) {
            // missing stays false, so a link that leads nowhere is a refusal rather than an absent
            // file.
            reason = next.missing ? shown + " is a link that leads nowhere" : next.refusal;
            return {};
        }
        return OpenFileIn(next.folder, target.substr(target.find_last_of('/') + 1), shown, reason, missing, hops + 1);
    }
    if (!file) {
        // Only ENOENT counts as missing; an error such as EACCES gives a reason with missing
        // false.
        missing = errno == ENOENT;
        reason = shown + " cannot be read: " + std::strerror(errno);
        return {};
    }
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = shown + " is not a regular file";
        return {};
    }
    // Judged by the opened descriptor, with the same rules as folders.
    if (!OwnOrSuperusers(st.st_uid) || OthersMayWrite(st)) {
        reason = shown + " belongs to another user or others may change it";
        return {};
    }
    return file;
}

}  // namespace

HeldDescriptor OpenTrustedFile(const HeldDescriptor& folder, const std::string& name, const std::string& shown,
                               std::string& reason, bool& missing) {
    // Reset so that missing reflects only this call.
    missing = false;
    return OpenFileIn(folder, name, shown, reason, missing, 0);
}

}  // namespace ferrolyn
