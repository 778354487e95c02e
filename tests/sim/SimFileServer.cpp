/*
 * Serves a small active-mode FTP dialogue on a loopback address over one flat directory held by
 * the file store. The accept thread passes each connection to ConnectionLoop, which splits input
 * into lines for Command; Transfer then dials the address from the client's PORT or EPRT to carry
 * LIST, RETR and STOR data. Every line in and out goes into the controller's transcript as an Ftp
 * entry, and a successful login records an FTP_LOGIN event. Stop sets stopping_ and signals the
 * eventfd that every Wait polls alongside its descriptor, which ends the blocking loops.
 */
#include "SimFileServer.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace ferrolyn::sim {
namespace {

// Longest single poll, so stopping_ and the deadline are checked again at least this often.
constexpr int kPollSliceMs = 100;
constexpr int kDialTimeoutMs = 5000;
// How long a data-connection send or receive may go without progress before it fails; also the
// limit of HoldOpen.
constexpr int kDataIdleTimeoutMs = 30000;
// A held-back greeting or final reply lasts until the client gives up; this
// only keeps a forgotten connection from outliving a test by much.
constexpr int kHeldReplyMs = 120000;
// Unterminated input beyond this many bytes is recorded, discarded and answered with 500.
constexpr size_t kMaxLine = 4096;

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// ASCII-only upper-casing, so "list" and "LIST" select the same verb.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

bool IsLoopback(const in_addr& a) { return (ntohl(a.s_addr) >> 24) == 127; }

// "h1,h2,h3,h4,p1,p2"
std::optional<sockaddr_in> ParsePort(std::string_view arg) {
    int v[6];
    size_t i = 0;
    for (int k = 0; k < 6; ++k) {
        if (k > 0) {
            if (i >= arg.size() || arg[i] != ',') return std::nullopt;
            ++i;
        }
        auto r = std::from_chars(arg.data() + i, arg.data() + arg.size(), v[k]);
        if (r.ec != std::errc() || v[k] < 0 || v[k] > 255) return std::nullopt;
        i = size_t(r.ptr - arg.data());
    }
    if (i != arg.size()) return std::nullopt;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(uint32_t(v[0]) << 24 | uint32_t(v[1]) << 16 | uint32_t(v[2]) << 8 | uint32_t(v[3]));
    sa.sin_port = htons(uint16_t(v[4] << 8 | v[5]));
    return sa;
}

// A name in the one directory there is: an optional leading "/", no other.
std::optional<std::string> FileName(std::string_view arg) {
    // Only one slash is removed: "/a.csv" becomes "a.csv", while "//a" keeps a slash and is
    // rejected.
    if (!arg.empty() && arg[0] == '/') arg.remove_prefix(1);
    if (arg.empty() || arg == "." || arg == ".." || arg.find('/') != std::string_view::npos) return std::nullopt;
    return std::string(arg);
}

}  // namespace

// Only references are kept, so the controller and the file store must outlive the server.
SimFileServer::SimFileServer(SimController& controller, SimFileStore& files, SimFileServerOptions options)
    : ctl_(controller), files_(files), opt_(std::move(options)) {}

SimFileServer::~SimFileServer() { Stop(); }

// Does nothing while already running; a bind or listen failure closes both descriptors before
// throwing, leaving the server stopped.
void SimFileServer::Start() {
    if (running_) return;
    if (inet_pton(AF_INET, opt_.address.c_str(), &bindAddress_) != 1)
        throw SimError("not an IPv4 address: " + opt_.address);
    // Test equipment never listens anywhere but loopback.
    if (!IsLoopback(bindAddress_)) throw SimError("refusing a non-loopback address: " + opt_.address);
    stopping_ = false;
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw SimError(Errno("eventfd"));
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(opt_.port);
    sa.sin_addr = bindAddress_;
    int one = 1;
    // Lets a test listen on the same port again while earlier connections still linger.
    if (listenFd_ >= 0) setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        listen(listenFd_, 16) != 0) {
        // Built before the closes below, which may change errno.
        std::string e = Errno("file server " + opt_.address + ":" + std::to_string(opt_.port));
        if (listenFd_ >= 0) close(listenFd_);
        close(wakeFd_);
        listenFd_ = wakeFd_ = -1;
        throw SimError(e);
    }
    running_ = true;
    // Each accepted descriptor and its id are handed to ConnectionLoop through the accept loop's
    // callback.
    acceptThread_ = std::thread([this] {
        connections_.AcceptLoop(listenFd_, wakeFd_, kPollSliceMs, [this](int fd, int id) { ConnectionLoop({fd, id}); });
    });
}

// The order matters: the wake signal and join come before the descriptors are closed, so no poll
// runs on a closed descriptor.
void SimFileServer::Stop() {
    if (!running_) return;
    stopping_ = true;
    uint64_t one = 1;
    // Nothing ever reads the eventfd, so it stays readable and every later Wait returns -1 at
    // once.
    [[maybe_unused]] ssize_t w = write(wakeFd_, &one, sizeof one);
    if (acceptThread_.joinable()) acceptThread_.join();
    connections_.Reap(true);
    close(listenFd_);
    close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
    running_ = false;
}

// Returns -1 on stop, wake-up or poll error, 0 when timeoutMs runs out, otherwise the descriptor's
// revents; EINTR just polls again.
int SimFileServer::Wait(int fd, short events, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stopping_) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd p[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
        // With 30000 ms left this still polls in 100 ms slices.
        int r = poll(p, 2, int(std::min<long long>(left.count(), kPollSliceMs)));
        if (r < 0 && errno != EINTR) return -1;
        if (p[1].revents) return -1;
        if (r > 0 && p[0].revents) return p[0].revents;
    }
}

void SimFileServer::ConnectionLoop(Conn c) {
    Conn* conn = &c;
    // Replies come in pairs (150, then 226): without this the second
    // waits for the client's delayed acknowledgement of the first.
    int one = 1;
    // The socket is the one ConnectionLoop owns; closing it is left to the accept loop after the
    // return.
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // NoGreeting makes the connection hold silently until the client hangs up or kHeldReplyMs
    // passes.
    if (files_.NoGreeting()) {
        // Accepted, and not a word: the client waits for a greeting that never comes.
        HoldReply(*conn);
        return;
    }
    Session session;
    std::string pending;
    // A failed greeting send leaves open false, so the loop never starts.
    bool open = Reply(*conn, "220 Tarnwick file server ready.");
    char buf[4096];
    while (open && !stopping_) {
        int r = Wait(conn->fd, POLLIN, kPollSliceMs);
        if (r < 0) break;
        if (r == 0) continue;
        ssize_t n = recv(conn->fd, buf, sizeof buf, 0);
        if (n == 0) break;  // also the client's probe: connected and closed without a word
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            break;
        }
        // Bytes collect until a LF; the raw line with its CR/LF is recorded before the terminator
        // is trimmed off for Command.
        pending.append(buf, size_t(n));
        size_t eol;
        while (open && (eol = pending.find('\n')) != std::string::npos) {
            std::string raw = pending.substr(0, eol + 1);
            pending.erase(0, eol + 1);
            RecordLine(*conn, Direction::In, raw);
            std::string line = raw.substr(0, raw.size() - 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            open = Command(*conn, session, line);
        }
        // E.g. 5000 bytes with no LF: recorded as one entry, dropped and answered 500, and the
        // connection stays open.
        if (open && pending.size() > kMaxLine) {
            RecordLine(*conn, Direction::In, pending);
            pending.clear();
            open = Reply(*conn, "500 Command line too long.");
        }
    }
}

// The entry's text has trailing CR and LF removed while bytes keeps them as sent.
void SimFileServer::RecordLine(const Conn& conn, Direction dir, std::string bytes) {
    TranscriptEntry e;
    e.link = LinkKind::Ftp;
    e.connection = conn.id;
    e.dir = dir;
    e.text = bytes;
    while (!e.text.empty() && (e.text.back() == '\n' || e.text.back() == '\r')) e.text.pop_back();
    e.bytes = std::move(bytes);
    ctl_.Record(std::move(e));
}

bool SimFileServer::Reply(Conn& conn, std::string_view line) {
    std::string bytes = std::string(line) + "\r\n";
    // Recorded before sending, so the transcript shows the reply even when the send fails.
    RecordLine(conn, Direction::Out, bytes);
    return SendAll(conn.fd, bytes);
}

// Returns false to end the connection; faults are checked first, then login commands, then the
// login gate.
bool SimFileServer::Command(Conn& conn, Session& s, const std::string& line) {
    if (line.empty()) return true;
    const size_t sp = line.find(' ');
    const std::string verb = Upper(line.substr(0, sp));
    const std::string arg = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    const bool transfer = verb == "LIST" || verb == "RETR" || verb == "STOR";

    // Only a fault taken for this same line can reach the transfer below.
    s.dataFault.reset();
    if (auto fault = files_.TakeFault(line, transfer)) {
        switch (fault->kind) {
        case FaultKind::Refuse:
            return Reply(conn, std::to_string(fault->number) + " Refused by the simulated controller.");
        // Closes the connection without a reply.
        case FaultKind::Drop: return false;
        case FaultKind::NoData:
            // Clearing the address makes the next transfer answer 425 until a new PORT or EPRT.
            s.dataAddress.reset();
            return Reply(conn, "425 Can't open data connection.");
        case FaultKind::Stall:
        case FaultKind::Cut:
        case FaultKind::NoDial:
        case FaultKind::Hold:
            s.dataFault = fault;  // the transfer goes ahead and meets it
            break;
        case FaultKind::Endless:
            // On a non-transfer command this becomes a multi-line reply that never finishes; on a
            // transfer the data itself never ends.
            if (!transfer) return ReplyWithoutEnd(conn, fault->delayMs);
            s.dataFault = fault;
            break;
        // Sends no reply and keeps the connection open.
        default: return true;  // Silence (the command link's other faults mean nothing here)
        }
    }

    if (verb == "USER") {
        s.user = arg;
        // A new USER always logs out; a failed PASS clears the user, so a second PASS gets 503.
        s.loggedIn = false;
        return Reply(conn, "331 Please specify the password.");
    }
    if (verb == "PASS") {
        if (s.user.empty()) return Reply(conn, "503 Login with USER first.");
        if (s.user != "ftpuser" || arg != "5093Brenta") {
            s.user.clear();
            return Reply(conn, "530 Login incorrect.");
        }
        s.loggedIn = true;
        ctl_.AddEvent(-1, "FTP_LOGIN", s.user);
        return Reply(conn, "230 Login successful.");
    }
    if (verb == "QUIT") {
        // The send result is ignored: QUIT closes the connection either way.
        Reply(conn, "221 Goodbye.");
        return false;
    }
    if (!s.loggedIn) return Reply(conn, "530 Please login with USER and PASS.");

    // There is only the root directory, so CWD accepts nothing but "/".
    if (verb == "PWD") return Reply(conn, "257 \"/\" is the current directory");
    if (verb == "CWD")
        return Reply(conn, arg == "/" ? "250 Directory successfully changed." : "550 Failed to change directory.");
    if (verb == "TYPE") {
        const std::string t = Upper(arg);
        if (t == "A") return Reply(conn, "200 Switching to ASCII mode.");
        if (t == "I") return Reply(conn, "200 Switching to Binary mode.");
        return Reply(conn, "500 Unrecognised TYPE command.");
    }
    // Only active mode exists: the client listens and the server dials it.
    if (verb == "PASV" || verb == "EPSV") return Reply(conn, "502 Active mode only.");
    if (verb == "PORT" || verb == "EPRT") {
        std::optional<sockaddr_in> to;
        if (verb == "PORT") {
            to = ParsePort(arg);
        } else {
            // |1|address|port|, any delimiter.
            if (arg.size() < 2) return Reply(conn, "500 Bad EPRT command.");
            std::vector<std::string> f;
            size_t i = 1;
            for (size_t j; f.size() < 3 && (j = arg.find(arg[0], i)) != std::string::npos; i = j + 1)
                f.push_back(arg.substr(i, j - i));
            if (f.size() != 3 || i != arg.size()) return Reply(conn, "500 Bad EPRT command.");
            if (f[0] != "1") return Reply(conn, "522 Network protocol not supported, use (1)");
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            int port = 0;
            auto r = std::from_chars(f[2].data(), f[2].data() + f[2].size(), port);
            // The port must fill its whole field and lie in 1 to 65535.
            if (inet_pton(AF_INET, f[1].c_str(), &sa.sin_addr) == 1 && r.ec == std::errc() &&
                r.ptr == f[2].data() + f[2].size() && port > 0 && port < 65536) {
                sa.sin_port = htons(uint16_t(port));
                to = sa;
            }
        }
        // Nothing is ever dialled beyond loopback.
        if (!to || !IsLoopback(to->sin_addr) || to->sin_port == 0) {
            // A rejected address also forgets any earlier good one.
            s.dataAddress.reset();
            return Reply(conn, "500 Illegal " + verb + " command.");
        }
        s.dataAddress = to;
        return Reply(conn, "200 " + verb + " command successful.");
    }
    if (transfer) return Transfer(conn, s, verb, arg);
    // 550 for an invalid name as well as for an unknown file.
    if (verb == "SIZE") {
        auto name = FileName(arg);
        auto size = name ? files_.Size(*name) : std::nullopt;
        return Reply(conn, size ? "213 " + std::to_string(*size) : std::string("550 Could not get file size."));
    }
    if (verb == "RNFR") {
        auto name = FileName(arg);
        s.renameFrom.clear();
        if (!name || !files_.Size(*name)) return Reply(conn, "550 RNFR command failed.");
        s.renameFrom = *name;
        return Reply(conn, "350 Ready for RNTO.");
    }
    if (verb == "RNTO") {
        // Moved out and cleared, so a RNFR is used up by one RNTO even when it fails.
        const std::string from = std::move(s.renameFrom);
        s.renameFrom.clear();
        if (from.empty()) return Reply(conn, "503 RNFR required first.");
        auto to = FileName(arg);
        if (!to || !files_.Rename(from, *to)) return Reply(conn, "550 Rename failed.");
        return Reply(conn, "250 Rename successful.");
    }
    return Reply(conn, "502 Command not implemented.");
}

// Checks the arguments, sends 150, dials the client, moves the bytes, then sends the final reply
// unless a fault withholds it.
bool SimFileServer::Transfer(Conn& conn, Session& s, const std::string& verb, const std::string& arg) {
    // Every transfer uses up the address it was given.
    const std::optional<sockaddr_in> to = s.dataAddress;
    s.dataAddress.reset();
    bool hidden = false;
    std::optional<std::string> name;
    if (verb == "LIST") {
        // Accepts empty, "/", "." or '-' followed only by 'a' and 'l': "-la" shows hidden entries,
        // "-" alone is accepted without them, "-x" gets 550.
        if (!arg.empty() && arg != "/" && arg != ".") {
            if (arg[0] != '-' || arg.find_first_not_of("al", 1) != std::string::npos)
                return Reply(conn, "550 " + arg + ": No such file or directory.");
            hidden = arg.find('a') != std::string::npos;
        }
    } else {
        name = FileName(arg);
        // RETR needs an existing file; STOR needs only a valid name.
        if (verb == "RETR" && (!name || !files_.Size(*name)))
            return Reply(conn, "550 " + arg + ": No such file or directory.");
        if (!name) return Reply(conn, "553 Could not create file.");
    }
    // Checked after the argument errors, but the address was already used up above.
    if (!to) return Reply(conn, "425 Use PORT or EPRT first.");

    const char* opening = verb == "LIST"   ? "150 Here comes the directory listing."
                          : verb == "RETR" ? "150 Opening BINARY mode data connection."
                                           : "150 Ok to send data.";
    if (!Reply(conn, opening)) return false;
    const std::optional<Fault> fault = std::exchange(s.dataFault, std::nullopt);
    const FaultKind faultKind = fault ? fault->kind : FaultKind::Silence;
    // The 150 stands; the client waits for a connection that never comes.
    if (faultKind == FaultKind::NoDial) return true;
    if (const int delay = files_.DataDelayMs(); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    int fd = Dial(*to);
    if (fd < 0) return Reply(conn, "425 Failed to establish connection.");
    // Fault size below zero counts as zero; only Stall and Cut use it.
    const size_t cut = fault ? size_t(std::max(fault->size, 0)) : 0;
    bool ok = true;
    if (verb == "STOR") {
        std::string bytes;
        // Nothing is stored in this case, and the 426 comes only once the client closes or the
        // idle limit passes.
        if (faultKind == FaultKind::Stall) {
            // Takes `cut` bytes and reads no more: the client's sends fill up.
            ReceiveAll(fd, bytes, cut);
            HoldOpen(fd);
            close(fd);
            return Reply(conn, "426 Failure reading network stream.");
        }
        // Reads until the client closes the data connection.
        ok = ReceiveAll(fd, bytes);
        close(fd);
        // What arrived is kept, also when the connection broke off.
        files_.Store(*name, std::move(bytes));
        // The file is already stored; the final reply is withheld and the connection then closes.
        if (faultKind == FaultKind::Hold) return HoldReply(conn);
        return Reply(conn, ok ? "226 Transfer complete." : "426 Failure reading network stream.");
    }
    // A missing file reads as empty, though RETR has already checked that the file exists.
    std::string bytes = verb == "LIST" ? files_.Listing(hidden) : files_.Read(*name).value_or(std::string());
    if (faultKind == FaultKind::Endless) {
        SendWithoutEnd(fd);
        close(fd);
        return Reply(conn, "426 Failure writing network stream.");
    }
    // E.g. a 1000-byte file with size 300 sends 300 bytes; Cut then closes and still answers 226.
    if (faultKind == FaultKind::Stall || faultKind == FaultKind::Cut) bytes.resize(std::min(bytes.size(), cut));
    ok = SendAll(fd, bytes);
    if (faultKind == FaultKind::Stall) {
        HoldOpen(fd);
        close(fd);
        return Reply(conn, "426 Failure writing network stream.");
    }
    close(fd);
    if (!ok) return Reply(conn, "426 Failure writing network stream.");
    if (faultKind == FaultKind::Hold) return HoldReply(conn);
    return Reply(conn, verb == "LIST" ? "226 Directory send OK." : "226 Transfer complete.");
}

int SimFileServer::Dial(const sockaddr_in& to) {
    // Binds to bindAddress_ with port 0 so the system picks a local port.
    if (!IsLoopback(to.sin_addr)) return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // From the server's own address, as a controller's data connection comes from its address.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr = bindAddress_;
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // A non-blocking connect finishes when the socket becomes writable; SO_ERROR then tells
    // success from refusal.
    if (Wait(fd, POLLOUT, kDialTimeoutMs) <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        close(fd);
        return -1;
    }
    // The descriptor stays non-blocking, which the EAGAIN handling of SendAll and ReceiveAll
    // expects.
    return fd;
}

bool SimFileServer::SendAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        // A full send buffer waits up to kDataIdleTimeoutMs; a time-out or stop fails the send.
        if (Wait(fd, POLLOUT, kDataIdleTimeoutMs) <= 0) return false;
    }
    return true;
}

// True on an orderly close or at the limit; false on error, stop or idle time-out, keeping
// whatever arrived in into.
bool SimFileServer::ReceiveAll(int fd, std::string& into, size_t limit) {
    char buf[16384];
    while (into.size() < limit) {
        // Never reads past the limit: with limit 300 and 250 held, at most 50 bytes are asked for.
        ssize_t n = recv(fd, buf, std::min(sizeof buf, limit - into.size()), 0);
        if (n > 0) {
            into.append(buf, size_t(n));
            continue;
        }
        if (n == 0) return true;
        if (errno != EAGAIN && errno != EINTR) return false;
        if (Wait(fd, POLLIN, kDataIdleTimeoutMs) <= 0) return false;
    }
    return true;
}

void SimFileServer::HoldOpen(int fd) {
    // Only the peer's close (or an error) ends it: data the peer sends stays unread.
    Wait(fd, POLLRDHUP, kDataIdleTimeoutMs);
}

bool SimFileServer::HoldReply(Conn& conn) {
    // Nothing the client sends meanwhile (a QUIT, an ABOR) is read or answered.
    Wait(conn.fd, POLLRDHUP, kHeldReplyMs);
    return false;
}

void SimFileServer::SendWithoutEnd(int fd) {
    const std::string chunk(65536, 'E');
    // Sends 64 KiB of 'E' again and again until a send fails or the server stops.
    while (!stopping_ && SendAll(fd, chunk)) {
    }
}

bool SimFileServer::ReplyWithoutEnd(Conn& conn, int delayMs) {
    for (int n = 1; !stopping_; ++n) {
        // Lines use the "211-" continuation form, and no final "211 " line ever follows.
        if (!Reply(conn, "211-Line " + std::to_string(n) + " of a reply that does not end")) return false;
        // A time-out (0) sends the next line; a stop or client hang-up ends the reply.
        if (delayMs > 0 && Wait(conn.fd, POLLRDHUP, delayMs) != 0) return false;
    }
    return false;
}

}  // namespace ferrolyn::sim
