/*
 * Serves the simulated controller over a loopback TCP listener and a pseudo-terminal. Each read is
 * split into frames by a SimFrameReader, SimController decides the outcome, and the built reply is
 * written back. Start creates the wake-up eventfd, the listener and the pty before it launches any
 * thread. Stop sets stopping_, signals the eventfd, joins the accept thread, reaps the connection
 * threads, joins the pty thread and only then closes the endpoints. Only the pty thread uses a
 * Line to pace bytes in both directions. pty_ and ptyGeneration_ are shared with PtyPath and
 * PtyGeneration under ptyMu_.
 */
#include "SimServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace ferrolyn::sim {
namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr int kPollSliceMs = 100;
// Waking from a timer comes tens of microseconds late, more on a busy
// machine; the last stretch before a frame is complete is spun instead.
constexpr std::chrono::microseconds kSpin{150};
using Steady = std::chrono::steady_clock;

// The line time of the first `bytes` bytes at `baud`, 10 bits a byte.
std::chrono::nanoseconds LineTime(size_t bytes, int baud) {
    // 10 bits times 1e9 ns is 1e10, so 10 bytes at 9600 baud take 10 * 1e10 / 9600 = 10,416,666
    // ns, about 10.4 ms. A zero or negative baud gives no delay, which means no pacing.
    return baud > 0 ? std::chrono::nanoseconds(int64_t(bytes) * 10'000'000'000LL / baud) : std::chrono::nanoseconds(0);
}

// A paced line waits in steps of a fraction of a millisecond; the default
// 50 us of timer slack is a fifth of a byte at 38400 baud.
void TightTimers() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Terminal framing is "*", the two digits, the text, CR unless noCr, then LF. Mini framing is STX,
// the digits, the text, ETX, an XOR check and 0x7F. The `% 100` keeps the address to two digits,
// so 7 gives "07" and 107 also gives "07".
std::string BuildReply(Framing framing, int address, std::string_view text, const SimOutcome& o) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", address % 100);
    std::string out;
    if (framing == Framing::Terminal) {
        out = "*";
        out += digits;
        out += text;
        if (!o.noCr) out += '\r';
        out += '\n';
    } else {
        out = kStx;
        out += digits;
        out += text;
        out += kEtx;
        // The check covers everything after STX: the digits, the text and ETX.
        unsigned char c = XorBytes(std::string_view(out).substr(1));
        // XOR with a nonzero constant always yields a check that differs from the correct one.
        if (o.badCheck) c ^= 0x5A;
        out += char(c);
        out += char(0x7F);
    }
    return out;
}

}  // namespace

SimServer::SimServer(SimController& controller, SimServerOptions options)
    : ctl_(controller), opt_(std::move(options)), serialBaud_(opt_.serialBaud) {}

SimServer::~SimServer() { Stop(); }

void SimServer::Start() {
    // A second Start is ignored rather than rebinding.
    if (running_) return;
    in_addr addr{};
    if (inet_pton(AF_INET, opt_.address.c_str(), &addr) != 1)
        throw SimError("not an IPv4 address: " + opt_.address);
    // Test equipment never listens anywhere but loopback.
    if ((ntohl(addr.s_addr) >> 24) != 127) throw SimError("refusing a non-loopback address: " + opt_.address);

    // Cleared here so that a server which was stopped can be started again and serve.
    stopping_ = false;
    // Stop writes this descriptor once and nothing ever reads it, so it stays readable and every
    // later poll on it returns at once.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw SimError(Errno("eventfd"));
    try {
        if (opt_.tcp) {
            listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (listenFd_ < 0) throw SimError(Errno("socket"));
            int one = 1;
            // SO_REUSEADDR lets a restarted server rebind the port while earlier connections sit
            // in TIME_WAIT.
            setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(opt_.port);
            sa.sin_addr = addr;
            if (bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
                throw SimError(Errno("bind " + opt_.address + ":" + std::to_string(opt_.port)));
            if (listen(listenFd_, 16) != 0) throw SimError(Errno("listen"));
        }
        if (opt_.pty) {
            std::lock_guard lock(ptyMu_);
            OpenPty(pty_);
            // Generation 0 means no pty. It starts at 1 and grows by one with each replacement
            // after a hang-up.
            ptyGeneration_ = 1;
        }
    } catch (...) {
        // Closes whatever was already opened, the wake descriptor included, so a failed Start
        // leaves running_ false and no thread started.
        CloseEndpoints();
        throw;
    }
    running_ = true;
    if (opt_.tcp)
        acceptThread_ = std::thread([this] {
            // The callback runs once for each accepted connection, and the id it is given tags
            // that connection's transcript entries.
            connections_.AcceptLoop(listenFd_, wakeFd_, kPollSliceMs, [this](int fd, int id) { ConnectionLoop(fd, id); });
        });
    if (opt_.pty) ptyThread_ = std::thread([this] { PtyLoop(); });
}

void SimServer::Stop() {
    if (!running_) return;
    // stopping_ is set before the wake-up so that every thread the wake releases sees it. The
    // accept thread is joined before Reap(true) so no new connection can start after reaping. The
    // pty thread is joined before CloseEndpoints because it reads pty_.master without holding the
    // lock.
    stopping_ = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t w = write(wakeFd_, &one, sizeof one);
    if (acceptThread_.joinable()) acceptThread_.join();
    connections_.Reap(true);
    if (ptyThread_.joinable()) ptyThread_.join();
    CloseEndpoints();
    running_ = false;
}

void SimServer::CloseEndpoints() {
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    {
        std::lock_guard lock(ptyMu_);
        ClosePty(pty_);
    }
    // The wake descriptor is closed last, after every thread that polls it has been joined.
    close(wakeFd_);
    wakeFd_ = -1;
}

std::string SimServer::PtyPath() const {
    std::lock_guard lock(ptyMu_);
    return pty_.path;
}

int SimServer::PtyGeneration() const {
    std::lock_guard lock(ptyMu_);
    return ptyGeneration_;
}

void SimServer::OpenPty(Pty& pty) {
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0) throw SimError(Errno("posix_openpt"));
    char name[128];
    if (grantpt(pty.master) != 0 || unlockpt(pty.master) != 0 || ptsname_r(pty.master, name, sizeof name) != 0) {
        // The message is built before ClosePty, because the close calls may change errno.
        std::string e = Errno("pseudo-terminal set-up");
        ClosePty(pty);
        throw SimError(e);
    }
    // Keeping a slave handle open means the tool's own open and close never
    // leave the master without a slave (reads would fail with EIO).
    pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (pty.slave < 0 || tcgetattr(pty.slave, &tio) != 0) {
        std::string e = Errno("open pseudo-terminal slave");
        ClosePty(pty);
        throw SimError(e);
    }
    // Raw mode removes echo, line editing and CR/LF translation, so bytes pass unchanged in both
    // directions.
    cfmakeraw(&tio);
    tcsetattr(pty.slave, TCSANOW, &tio);
    // A non-blocking master makes a read with nothing pending return EAGAIN instead of stalling
    // the loop.
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    pty.path = name;
}

void SimServer::ClosePty(Pty& pty) {
    if (pty.master >= 0) close(pty.master);
    if (pty.slave >= 0) close(pty.slave);
    // Resetting to -1 and an empty path makes a second ClosePty harmless and makes PtyPath return
    // "".
    pty = Pty{};
}

void SimServer::ConnectionLoop(int fd, int id) {
    TightTimers();
    // Each connection keeps its own reader across reads, so the framing state of one connection
    // never mixes with another's.
    SimFrameReader reader(false);
    char buf[4096];
    while (!stopping_) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // The 100 ms timeout rechecks stopping_ at least once a slice, even when no wake-up
        // arrives.
        int r = poll(p, 2, kPollSliceMs);
        if (r < 0 && errno != EINTR) break;
        if (p[1].revents) break;
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // recv returning 0 means the peer closed the connection.
        if (n == 0) break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            break;
        }
        // Serve returns false on a Drop fault, on a failed write, or when a delay is cut short by
        // Stop, and any of these ends this connection's loop.
        if (!Serve(LinkKind::Tcp, id, fd, reader, std::string_view(buf, size_t(n)))) break;
    }
}

void SimServer::Line::Receive(std::string_view bytes, int baud, TimePoint now) {
    // A byte starts down the line when it is written or when the one before
    // it has arrived, whichever is later.
    TimePoint t = std::max(inFree, now);
    // Example at 9600 baud, about 1.04 ms a byte: three bytes read at `now` on an idle line arrive
    // at +1.04, +2.08 and +3.13 ms. Bytes read at +1 ms queue behind +3.13, not behind their own
    // read time.
    for (char c : bytes) {
        t += LineTime(1, baud);
        arriving.emplace_back(c, t);
    }
    inFree = t;
}

std::string SimServer::Line::Delivered(TimePoint now) {
    std::string out;
    // Arrival stamps only increase along the deque, so stopping at the first byte still in flight
    // is enough.
    while (!arriving.empty() && arriving.front().second <= now) {
        out += arriving.front().first;
        arriving.pop_front();
    }
    return out;
}

void SimServer::PtyLoop() {
    TightTimers();
    auto reader = std::make_unique<SimFrameReader>(true);
    Line line;
    char buf[4096];
    while (!stopping_) {
        int master, gen;
        {
            std::lock_guard lock(ptyMu_);
            // The descriptor is used after the lock is released. That holds only because this
            // thread is the only one that replaces pty_, and Stop closes it only after this thread
            // is joined.
            master = pty_.master;
            gen = ptyGeneration_;
        }
        // With nothing in flight the loop waits a whole slice for the tool. Otherwise it wakes
        // when the oldest byte in flight is due.
        const TimePoint next = line.arriving.empty() ? Steady::now() + std::chrono::milliseconds(kPollSliceMs)
                                                     : line.arriving.front().second;
        // The last byte in flight usually completes a frame.
        const int revents = PollUntil(master, next, line.arriving.size() == 1);
        // -1 means Stop was requested or ppoll failed.
        if (revents < 0) break;
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                line.Receive(std::string_view(buf, size_t(n)), serialBaud_.load(), Steady::now());
            } else if (!(n < 0 && (errno == EAGAIN || errno == EINTR)) && line.arriving.empty()) {
                Sleep(20);  // never spin on a master that reports a hang-up
                continue;
            }
        }
        // This runs even when nothing was read, so waking at a byte's due time hands that byte
        // over.
        const std::string bytes = line.Delivered(Steady::now());
        if (bytes.empty()) continue;
        // The generation serves as the connection id, so each replacement pty appears in the
        // transcript as a new connection.
        if (!Serve(LinkKind::Serial, gen, master, *reader, bytes, &line)) {
            // Hang up: the tool's handle on the old slave sees the line drop;
            // a fresh pseudo-terminal takes its place.
            std::lock_guard lock(ptyMu_);
            // Note that a failed write on the serial link makes Serve return true, so this path
            // follows a Drop fault or an interrupted delay.
            ClosePty(pty_);
            try {
                OpenPty(pty_);
            } catch (const SimError& e) {
                // If a new pty cannot be opened, OpenPty has already closed its half-built one, so
                // pty_ stays empty and the thread ends.
                ctl_.AddEvent(-1, "PTY_FAILED", e.what());
                break;
            }
            ++ptyGeneration_;
            // A fresh reader and Line drop any partial frame and bytes in flight from the old pty,
            // so none of them reach the new one.
            reader = std::make_unique<SimFrameReader>(true);
            line = Line{};
        }
    }
}

// Example, precise with 1 ms left: ppoll sleeps for 850 µs, and the next call spins the last 150
// µs. ppoll is used because its timeout has nanosecond resolution, where poll counts whole
// milliseconds.
int SimServer::PollUntil(int fd, TimePoint due, bool precise) {
    Steady::duration left = due - Steady::now();
    if (precise && left <= kSpin) {
        while (Steady::now() < due)
            if (stopping_) return -1;
        return 0;
    }
    if (precise) left -= kSpin;
    // The clamp keeps the timeout non-negative and no longer than one slice, so stopping_ is seen
    // promptly.
    left = std::clamp<Steady::duration>(left, Steady::duration::zero(), std::chrono::milliseconds(kPollSliceMs));
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
    timespec ts{};
    ts.tv_sec = secs.count();
    ts.tv_nsec = long(std::chrono::duration_cast<std::chrono::nanoseconds>(left - secs).count());
    // poll ignores an entry with a negative fd and leaves its revents 0, which is how a caller
    // passing -1 waits on time alone.
    pollfd p[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
    const int r = ppoll(p, 2, &ts, nullptr);
    if (r < 0 && errno != EINTR) return -1;
    if (stopping_ || (r > 0 && p[0].revents)) return -1;
    // Returns the fd's revents, which can be POLLHUP or POLLERR and not only POLLIN. It returns 0
    // when the time ran out.
    return r > 0 ? p[1].revents : 0;
}

// Sleeps in steps of at most 20 ms so Stop cuts the wait short. It returns false when that
// happens.
bool SimServer::Sleep(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_) {
        auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
    return false;
}

// With baud 0 the bytes go out in chunks as large as the descriptor takes. With pacing, byte i is
// due at start + LineTime(i+1): a 5-byte reply at 9600 baud sends its first byte at +1.04 ms and
// its last at +5.2 ms. Because every due time is measured from the same start, late wakes do not
// add up.
bool SimServer::WriteAll(int fd, std::string_view bytes, int baud, Line* line) {
    const TimePoint now = Steady::now();
    // A reply starts when the line towards the tool is free; each byte leaves
    // when the line has finished sending it, counted from that start.
    const TimePoint start = line && line->outFree > now ? line->outFree : now;
    // Only a serial line reads while it writes. A TCP write paced by a fault passes fd -1 and
    // simply waits.
    bool listen = line != nullptr;
    char buf[4096];
    size_t done = 0;
    while (done < bytes.size()) {
        if (stopping_) return false;
        size_t chunk = bytes.size() - done;
        if (baud > 0) {
            const TimePoint due = start + LineTime(done + 1, baud);
            if (Steady::now() < due) {
                // The line carries the tool's bytes meanwhile.
                const int revents = PollUntil(listen ? fd : -1, due, done + 1 == bytes.size());
                if (revents < 0) return false;
                if (revents & POLLIN) {
                    ssize_t n = read(fd, buf, sizeof buf);
                    // Bytes read here are stamped at the line's own rate and are served later by
                    // PtyLoop. A fault's reply rate does not change the incoming pace.
                    if (n > 0) line->Receive(std::string_view(buf, size_t(n)), serialBaud_.load(), Steady::now());
                } else if (revents) {
                    listen = false;  // a hang-up: only the time is left to wait for
                }
                continue;
            }
            chunk = 1;
        }
        ssize_t n = send(fd, bytes.data() + done, chunk, MSG_NOSIGNAL);
        // send fails with ENOTSOCK on the pty master, so write is used there. MSG_NOSIGNAL stops a
        // closed TCP peer from raising SIGPIPE.
        if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data() + done, chunk);
        if (n > 0) {
            done += size_t(n);
            // outFree follows the bytes actually sent, so the next reply queues behind them.
            if (line && baud > 0) line->outFree = start + LineTime(done, baud);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p = {fd, POLLOUT, 0};
        // On EAGAIN the loop waits up to a slice for room, then retries. stopping_ is checked at
        // the top of the loop.
        poll(&p, 1, kPollSliceMs);
    }
    return true;
}

bool SimServer::Serve(LinkKind link, int connId, int fd, SimFrameReader& reader, std::string_view bytes,
                      Line* line) {
    // Every frame is recorded as input, unframed or unaddressed ones included, but only framed,
    // addressed frames with a good check are answered.
    for (InputFrame& f : reader.Feed(bytes)) {
        TranscriptEntry in;
        in.link = link;
        in.connection = connId;
        in.dir = Direction::In;
        in.bytes = f.raw;
        in.address = f.address;
        in.framing = f.framing;
        in.check = f.check;
        in.text = f.text;
        ctl_.Record(in);
        if (f.framing == Framing::None || f.address < 0) continue;
        if (f.check == CheckVerdict::Bad) {
            // A tool frame with a bad check gets no reply, only an event.
            ctl_.AddEvent(f.address, "TOOL_BAD_CHECK", f.text);
            continue;
        }
        SimOutcome o = ctl_.Handle(f.address, f.text);
        if (o.action == SimOutcome::Action::Silent) continue;
        if (o.action == SimOutcome::Action::Drop) {
            ctl_.AddEvent(f.address, "DROP", f.text);
            return false;
        }
        TranscriptEntry out;
        out.link = link;
        out.connection = connId;
        out.dir = Direction::Out;
        out.address = f.address;
        out.framing = f.framing;
        if (o.action == SimOutcome::Action::Echo) {
            out.bytes = f.raw;
            out.text = f.text;
        } else {
            out.bytes = BuildReply(f.framing, f.address, o.text, o);
            // Each insert prepends, so with both faults the bytes are stray OK, then the
            // foreign-address copy, then the real reply.
            if (o.foreignAddress > 0) out.bytes.insert(0, BuildReply(f.framing, o.foreignAddress, o.text, o));
            if (o.strayOk) out.bytes.insert(0, BuildReply(f.framing, f.address, "OK", o));
            out.text = o.text;
            if (f.framing == Framing::Mini) out.check = o.badCheck ? CheckVerdict::Bad : CheckVerdict::Good;
        }
        if (o.delayMs > 0 && !Sleep(o.delayMs)) return false;
        // A fault's own rate comes first. Otherwise a serial link uses the line rate and TCP is
        // unpaced.
        int baud = o.baud > 0 ? o.baud : (link == LinkKind::Serial ? serialBaud_.load() : 0);
        std::string bytesOut = out.bytes;
        // Copies are taken before `out` is moved into Record, so a duplicate can be recorded and
        // sent again.
        TranscriptEntry again = out;
        ctl_.Record(std::move(out));
        if (!WriteAll(fd, bytesOut, baud, line)) {
            ctl_.AddEvent(f.address, "WRITE_FAILED", f.text);
            // A failed write ends a TCP connection but keeps the serial link, without a hang-up.
            return link == LinkKind::Serial;
        }
        if (o.duplicateMs > 0) {
            // The duplicate is the same bytes after duplicateMs, recorded as a second output
            // entry.
            if (!Sleep(o.duplicateMs)) return false;
            ctl_.Record(std::move(again));
            if (!WriteAll(fd, bytesOut, baud, line)) {
                ctl_.AddEvent(f.address, "WRITE_FAILED", f.text);
                return link == LinkKind::Serial;
            }
        }
    }
    return true;
}

}  // namespace ferrolyn::sim
