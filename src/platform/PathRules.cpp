/*
 * Resolves paths part by part with symbolic links expanded by hand, so each link can be judged
 * before it is followed. In a shared sticky folder, a link is followed only if it belongs to this
 * user or the folder's owner, and more than 40 links end the walk. ResolveLinks builds a path
 * string with lstat. ResolveHeld walks with a held folder descriptor and openat, so each step
 * works in the folder actually reached, and ends in a folder plus a final name.
 */
#include "platform/PathRules.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/PathText.h"

namespace ferrolyn {

namespace {

// The parts of a path between its slashes, "." parts left out.
std::deque<std::string> PartsOf(const std::string& path) {
    std::deque<std::string> parts;
    size_t at = 0;
    // The loop runs until at equals the size, so a last part without a trailing slash is still
    // taken. For example, "/a//./b" gives a and b; the leading slash is not kept.
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        at = slash + 1;
    }
    return parts;
}

std::string Joined(const std::string& folder, const std::string& name) {
    // An empty folder means the current one, so the name stands alone; "/" avoids a double slash.
    if (folder.empty()) return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The follower's own links and the folder owner's are followed anywhere.
bool MayFollow(const std::string& folder, const struct stat& link) {
    struct stat st {};
    // The folder is looked up by name, relative to the current folder when empty. If stat fails,
    // the link is refused.
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    return !IsSharedStickyFolder(st) || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

}  // namespace

// Doubles the buffer from 256 bytes. readlinkat cuts a long target silently, so a result that
// fills the whole buffer may be cut and is read again. At 65536 bytes or more it gives up.
bool ReadLinkTextAt(int folder, const std::string& name, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        if (buffer.size() >= 65536) return false;
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

bool ReadLinkText(const std::string& link, std::string& text) { return ReadLinkTextAt(AT_FDCWD, link, text); }

// The superuser's entries count as the user's own.
bool OwnOrSuperusers(uid_t uid) { return uid == ::geteuid() || uid == 0; }

}  // namespace

// A folder counts as shared when it has the sticky bit and is writable by others; a folder
// writable only by its group does not count.
bool IsSharedStickyFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

bool ResolveLinks(const std::string& path, bool followLast, std::string& resolved, std::string& error) {
    std::deque<std::string> todo = PartsOf(path);
    std::string done = !path.empty() && path[0] == '/' ? "/" : "";
    // A path with no parts, such as "", "/" or ".", is returned as given.
    if (todo.empty()) {
        resolved = path;
        return true;
    }
    for (int hops = 0; !todo.empty();) {
        const std::string name = std::move(todo.front());
        todo.pop_front();
        const std::string candidate = Joined(done, name);
        struct stat st {};
        // A part is kept as it is when it is the last and followLast is off, when lstat fails (so
        // a missing part passes through), or when it is not a link.
        if ((todo.empty() && !followLast) || ::lstat(candidate.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            done = candidate;
            continue;
        }
        if (++hops > 40) {
            error = path + ": too many levels of symbolic links";
            return false;
        }
        if (!MayFollow(done, st)) {
            error = candidate +
                    " is a symbolic link that another user made in a folder shared by everyone; it is not "
                    "followed.";
            return false;
        }
        std::string text;
        if (!ReadLinkText(candidate, text) || text.empty()) {
            error = "cannot read the link " + candidate + ": " + std::strerror(errno ? errno : EINVAL);
            return false;
        }
        // An absolute target restarts from the root; a relative one is read inside done, its parts
        // placed before what is left. ".." parts are kept as names, not removed.
        if (text[0] == '/') done = "/";
        std::deque<std::string> more = PartsOf(text);
        todo.insert(todo.begin(), more.begin(), more.end());
    }
    // A relative path whose parts all vanished resolves to ".".
    resolved = done.empty() ? "." : done;
    return true;
}

bool ResolveHeld(const std::string& path, bool followLast, HeldName& out, std::string& error) {
    std::deque<std::string> todo = PartsOf(path);
    const bool absolute = !path.empty() && path[0] == '/';
    // The walk starts from a path-only descriptor of the root or the current folder. Each step
    // replaces it with the next folder, opened relative to the one held.
    HeldDescriptor folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string done = absolute ? "/" : "";
    if (!folder) {
        error = "cannot reach " + path + ": " + std::strerror(errno);
        return false;
    }
    // A path that names a folder ("/", ".", "a/..") ends in the name "." of it.
    if (todo.empty()) todo.push_back(".");
    for (int hops = 0; !todo.empty();) {
        const std::string name = std::move(todo.front());
        todo.pop_front();
        const bool last = todo.empty();
        struct stat st {};
        const bool exists = ::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        // Links are followed at every part except the last when followLast is off. A missing entry
        // is no error here and may become the returned name.
        if (exists && S_ISLNK(st.st_mode) && (!last || followLast)) {
            if (++hops > 40) {
                error = path + ": too many levels of symbolic links";
                return false;
            }
            struct stat here {};
            // Applies the same rule as MayFollow, but on the held descriptor, so the folder judged
            // is the one the link is really in. If fstat fails, the link is refused.
            if (::fstat(folder.Get(), &here) != 0 ||
                (IsSharedStickyFolder(here) && st.st_uid != ::geteuid() && st.st_uid != here.st_uid)) {
                error = Joined(done, name) +
                        " is a symbolic link that another user made in a folder shared by everyone; it is not "
                        "followed.";
                return false;
            }
            std::string text;
            if (!ReadLinkTextAt(folder.Get(), name, text) || text.empty()) {
                error = "cannot read the link " + Joined(done, name) + ": " + std::strerror(errno ? errno : EINVAL);
                return false;
            }
            if (text[0] == '/') {
                folder = HeldDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                done = "/";
            }
            std::deque<std::string> more = PartsOf(text);
            // A link to "." or "/" has no parts; "." keeps the walk naming that folder.
            if (more.empty()) more.push_back(".");
            todo.insert(todo.begin(), more.begin(), more.end());
            continue;
        }
        if (last) {
            // The last name is not checked for existence, so the caller may create it in the held
            // folder.
            out.folder = HeldFolder(std::move(folder), done.empty() ? "." : done);
            out.name = name;
            out.shown = Joined(done, name);
            return true;
        }
        // O_NOFOLLOW fails the open if the entry became a link after the fstatat. O_PATH lets a
        // folder the user may only pass through be held.
        HeldDescriptor next(::openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            const int why = errno;
            // Became a link between the look and the open: judged again.
            if ((why == ENOTDIR || why == ELOOP) && ++hops <= 40 &&
                ::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                todo.push_front(name);
                continue;
            }
            std::string rest = Joined(done, name);
            for (size_t i = 0; i + 1 < todo.size(); ++i) rest = Joined(rest, todo[i]);
            error = "cannot create a file in " + rest + ": " + std::strerror(why);
            return false;
        }
        folder = std::move(next);
        done = name == ".." ? Joined(done, "..") : Joined(done, name);
    }
    error = "cannot reach " + path;
    return false;
}

// Applies to another user's entry in a shared sticky folder, unless the folder's owner made it. If
// fstat of the folder fails, the answer is false.
bool IsAnotherUsersEntryInSharedFolder(int folder, const struct stat& st) {
    if (st.st_uid == ::geteuid()) return false;
    struct stat here {};
    if (::fstat(folder, &here) != 0) return false;
    return IsSharedStickyFolder(here) && st.st_uid != here.st_uid;
}

// A data file passes when its folder is owned by this user or root and is not writable by group or
// others. The file itself must meet the same rule. A link must belong to this user or root, and
// its target and the target's folder are judged instead. reason gets the first failure.
bool IsTrustedDataFile(const std::string& path, std::string& reason) {
    auto folderIsClosed = [&](const std::string& file) {
        struct stat folder {};
        // The same rule as for the file itself: whoever may write the folder
        // may put another file in its place.
        if (::stat(FolderOf(file).c_str(), &folder) == 0 && OwnOrSuperusers(folder.st_uid) &&
            !(folder.st_mode & (S_IWGRP | S_IWOTH)))
            return true;
        reason = file + " is in a folder that other users may write";
        return false;
    };
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !folderIsClosed(path)) {
        // A failed folder check has already set reason; only a failed lstat needs this general
        // text.
        if (reason.empty()) reason = path + " cannot be read";
        return false;
    }
    // A link of the user's own (or the superuser's) stands for the file it
    // leads to, which is then judged with its folder.
    std::string file = path;
    if (S_ISLNK(entry.st_mode)) {
        std::string error;
        // Every link on the way is followed, each under the shared-folder rule, and the entry at
        // the end must exist.
        if (!OwnOrSuperusers(entry.st_uid) || !ResolveLinks(path, true, file, error) ||
            ::lstat(file.c_str(), &entry) != 0 || !folderIsClosed(file)) {
            if (reason.empty()) reason = path + " is a link that another user made or that leads nowhere usable";
            return false;
        }
    }
    if (!S_ISREG(entry.st_mode)) {
        reason = file + " is not a regular file";
        return false;
    }
    // The write bits are checked on the file itself, since whoever may write it may change its
    // content.
    if (!OwnOrSuperusers(entry.st_uid) || (entry.st_mode & (S_IWGRP | S_IWOTH))) {
        reason = file + " belongs to another user or others may change it";
        return false;
    }
    return true;
}

}  // namespace ferrolyn
