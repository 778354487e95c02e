#include "base/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/PathRules.h"

namespace ferrolyn {

namespace {

constexpr const char* kSocketName = "ferrolyn.socket";
constexpr const char* kLockName = "ferrolyn.lock";
constexpr const char* kRequestWord = "load ";
constexpr const char* kStartupWord = "startup ";
constexpr const char* kAcknowledgement = "ok\n";
// A path of the longest the system allows, with the word and the line end.
constexpr size_t kMaxRequest = 4096 + 16;
// Desktops make ids of a few dozen bytes.
constexpr size_t kMaxStartupId = 256;
constexpr size_t kMaxStartupLine = kMaxStartupId + 16;
// A client writes its line at once; one that dawdles is not waited for.
constexpr int64_t kRequestDeadlineMs = 3000;
constexpr size_t kMaxPending = 8;

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A folder that only this user may enter, so no one else can serve or
// read the channel.
bool IsOwnClosedFolder(const std::string& folder) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool SendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A process that is stopped (a debugger, ^Z, SIGSTOP) answers nothing
// until someone continues it.
bool ProcessStopped(pid_t pid) {
    if (pid <= 0) return false;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return false;
    const std::string line(buffer, static_cast<size_t>(n));
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() &&
           (line[close + 2] == 'T' || line[close + 2] == 't');
}

std::optional<std::string> ParseStartupLine(const std::string& line) {
    const std::string word = kStartupWord;
    if (line.size() < word.size() + 2 || line.compare(0, word.size(), word) != 0 || line.back() != '\n')
        return std::nullopt;
    std::string id = line.substr(word.size(), line.size() - word.size() - 1);
    if (!StartupIdLine(id)) return std::nullopt;
    return id;
}

// Where the bytes of a connection stand: not yet a whole request, one that
// can never be, or a whole one ("startup ID\n" may come before the "load"
// line).
enum class Request { Partial, Bad, Whole };

Request ParsePending(const std::string& bytes, InstanceServer::Handed& out) {
    size_t start = 0;
    size_t end = bytes.find('\n');
    out.startupId.clear();
    if (bytes.compare(0, std::strlen(kStartupWord), kStartupWord) == 0) {
        if (end == std::string::npos) return bytes.size() > kMaxStartupLine ? Request::Bad : Request::Partial;
        const auto id = ParseStartupLine(bytes.substr(0, end + 1));
        if (!id) return Request::Bad;
        out.startupId = *id;
        start = end + 1;
        end = bytes.find('\n', start);
    }
    if (end == std::string::npos) return bytes.size() - start > kMaxRequest ? Request::Bad : Request::Partial;
    if (end - start >= kMaxRequest) return Request::Bad;
    const auto file = ParseHandOffRequest(bytes.substr(start, end + 1 - start));
    if (!file) return Request::Bad;
    out.file = *file;
    return Request::Whole;
}

// One exchange with the serving program: the request, then its answer.
enum class Answer { Acknowledged, Dropped, None, Stopped };

Answer Exchange(const std::string& socketPath, const std::string& request, int timeoutMs) {
    sockaddr_un address{};
    if (!FillAddress(socketPath, address)) return Answer::None;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Answer::None;
    Answer answer = Answer::None;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && SendAll(fd, request)) {
        // The program that listens: a stopped one is not waited for.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) peer.pid = 0;
        std::string reply;
        // Before any window exists: real time is all this wait reads.
        SystemClock clock;
        const int64_t deadline = clock.NowMs() + timeoutMs;
        bool closed = false;
        while (reply.find('\n') == std::string::npos && reply.size() < 16) {
            const int64_t left = deadline - clock.NowMs();
            if (left <= 0) break;
            if (ProcessStopped(peer.pid)) {
                answer = Answer::Stopped;
                break;
            }
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) break;
            if (ready == 0) continue;
            char buffer[16];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                closed = true;
                break;
            }
            reply.append(buffer, static_cast<size_t>(n));
        }
        if (reply == kAcknowledgement) answer = Answer::Acknowledged;
        else if (closed && reply.empty()) answer = Answer::Dropped;
    }
    ::close(fd);
    return answer;
}

}  // namespace

bool IsHandOffCommandLine(const CommandLineOptions& o) {
    return !o.loadPath.empty() && o.ipText.empty() && o.playArgument.empty() && o.savePath.empty() && !o.connect &&
           !o.close && !o.silent;
}

bool ServesHandOffs(const CommandLineOptions& o) { return !o.silent && !o.close; }

std::string DefaultInstanceFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        if (IsOwnClosedFolder(runtime)) return WithSlash(runtime);
    }
    const std::string folder = "/tmp/ferrolyn-" + std::to_string(geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsOwnClosedFolder(folder) ? folder + "/" : std::string();
}

std::optional<std::string> HandOffRequest(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.size() > kMaxRequest - 16) return std::nullopt;
    if (path.find('\n') != std::string::npos || path.find('\0') != std::string::npos) return std::nullopt;
    return kRequestWord + path + "\n";
}

std::optional<std::string> StartupIdLine(const std::string& id) {
    if (id.empty() || id.size() > kMaxStartupId) return std::nullopt;
    for (const char c : id)
        if (c <= ' ' || c > '~') return std::nullopt;
    return kStartupWord + id + "\n";
}

std::optional<std::string> ParseHandOffRequest(const std::string& line) {
    const std::string word = kRequestWord;
    if (line.size() < word.size() + 2 || line.compare(0, word.size(), word) != 0 || line.back() != '\n')
        return std::nullopt;
    std::string path = line.substr(word.size(), line.size() - word.size() - 1);
    if (path.empty() || path.front() != '/' || path.find('\n') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

InstanceServer::~InstanceServer() {
    for (Pending& p : pending_) CloseFd(p.fd);
    if (listenFd_ >= 0) {
        CloseFd(listenFd_);
        ::unlink(socketPath_.c_str());
    }
    CloseFd(lockFd_);
}

bool InstanceServer::Claim(const std::string& folderText) {
    if (Claimed()) return true;
    heldElsewhere_ = false;
    const std::string folder = WithSlash(folderText);
    if (folder.empty() || !IsOwnClosedFolder(folder.substr(0, folder.size() - 1))) return false;
    // The lock decides who serves: the kernel frees it with its holder, so
    // a crashed program leaves nothing that blocks the next one.
    lockFd_ = ::open((folder + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return false;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere_ = errno == EWOULDBLOCK;
        CloseFd(lockFd_);
        return false;
    }
    folder_ = folder;
    return true;
}

bool InstanceServer::Listen() {
    if (Listening()) return true;
    if (!Claimed()) return false;
    const std::string& folder = folder_;
    socketPath_ = folder + kSocketName;
    sockaddr_un address{};
    if (!FillAddress(socketPath_, address)) {
        CloseFd(lockFd_);
        return false;
    }
    // Holding the lock, a socket file left by a crashed program is stale.
    ::unlink(socketPath_.c_str());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 4) != 0) {
        CloseFd(listenFd_);
        CloseFd(lockFd_);
        return false;
    }
    ::chmod(socketPath_.c_str(), 0600);
    return true;
}

void InstanceServer::Drop(size_t index) {
    CloseFd(pending_[index].fd);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<InstanceServer::Handed> InstanceServer::PollHanded() {
    std::vector<Handed> handed;
    if (!Listening()) return handed;
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (pending_.size() >= kMaxPending) {
            ::close(fd);
            continue;
        }
        pending_.push_back({fd, {}, clock_.NowMs()});
    }
    for (size_t i = 0; i < pending_.size();) {
        Pending& p = pending_[i];
        bool closed = false;
        Handed request;
        Request state = ParsePending(p.bytes, request);
        char buffer[1024];
        while (state == Request::Partial) {
            const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                p.bytes.append(buffer, static_cast<size_t>(n));
                state = ParsePending(p.bytes, request);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        if (state == Request::Whole) {
            // The acknowledgement says "received": opening may ask the
            // user questions, which the other program must not wait for.
            if (SendAll(p.fd, kAcknowledgement)) handed.push_back(std::move(request));
            Drop(i);
            continue;
        }
        if (state == Request::Bad || closed || clock_.NowMs() - p.since > kRequestDeadlineMs) {
            Drop(i);
            continue;
        }
        ++i;
    }
    return handed;
}

std::vector<std::string> InstanceServer::Poll() {
    std::vector<std::string> files;
    for (Handed& h : PollHanded()) files.push_back(std::move(h.file));
    return files;
}

HandOff HandOffFile(const std::string& folderText, const std::string& file, int timeoutMs,
                    const std::string& startupId) {
    const std::string folder = WithSlash(folderText);
    if (folder.empty() || file.empty()) return HandOff::CannotServe;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) return HandOff::CannotServe;
    // The name the running program opens must reach the file a start on its
    // own would: the folders' links are resolved as the kernel resolves them
    // before any ".." is taken away ("link/../f" is beside the link's
    // target, not beside the link).
    std::string resolved;
    std::string refused;
    if (!ResolveLinks(absolute.string(), false, resolved, refused)) return HandOff::CannotServe;
    const auto request = HandOffRequest(std::filesystem::path(resolved).lexically_normal().string());
    if (!request) return HandOff::CannotServe;
    const std::string socketPath = folder + kSocketName;
    const auto idLine = StartupIdLine(startupId);
    Answer answer = Exchange(socketPath, idLine ? *idLine + *request : *request, timeoutMs);
    // A program of an earlier version drops a request with a line it does
    // not know at once: it gets the file without the id.
    if (answer == Answer::Dropped && idLine) answer = Exchange(socketPath, *request, timeoutMs);
    switch (answer) {
        case Answer::Acknowledged:
            return HandOff::Done;
        case Answer::Stopped:
            return HandOff::CannotServe;
        default:
            return HandOff::NoServer;
    }
}

bool HandOffToRunningInstance(const std::string& folder, const std::string& file, int timeoutMs,
                              const std::string& startupId) {
    return HandOffFile(folder, file, timeoutMs, startupId) == HandOff::Done;
}

bool HandOffOrClaim(InstanceServer& server, const std::string& folder, const std::string& file, int waitMs,
                    const std::string& startupId) {
    // Before any window exists: real time is all this wait reads.
    SystemClock clock;
    const int64_t deadline = clock.NowMs() + waitMs;
    for (;;) {
        const HandOff outcome = HandOffFile(folder, file, 5000, startupId);
        if (outcome == HandOff::Done) return true;
        // No program listens. When none holds the lock either, this start
        // is the first: it serves the others.
        if (server.Claim(folder)) return false;
        // Another start holds it and is still building its window; a
        // program that never listens is not waited for beyond the bound,
        // and an unusable folder or a hand-over that can never succeed not
        // at all.
        if (outcome == HandOff::CannotServe || !server.HeldElsewhere() || clock.NowMs() >= deadline) return false;
        ::usleep(50 * 1000);
    }
}

}  // namespace ferrolyn
