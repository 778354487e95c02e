#pragma once
// What the benchmarks that talk to a controller share: tarnsim as a child
// process, and a minimal client that writes terminal frames and reads each
// reply through its LF, the floor the tool is measured against.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Pinning.h"

namespace bench {

inline double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// tarnsim as a child process; its first output lines name its links.
class Tarnsim {
public:
    // extra: further tarnsim arguments; lines: the start-up lines to wait for;
    // cpu: the processor it is held on (-1: any).
    Tarnsim(const std::string& address, const std::vector<std::string>& extra, int lines, int cpu = -1) {
        dir_ = std::filesystem::temp_directory_path() / ("bench-" + std::to_string(::getpid()) + "-" + address);
        std::filesystem::create_directories(dir_);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            PinThisThread(cpu);  // the only thread, and exec keeps it
            ::dup2(out[1], 1);
            ::close(out[0]);
            std::vector<std::string> args{TARNSIM_PATH, "--bind", address,
                                          "--store", (dir_ / "store").string(), "--transcript",
                                          (dir_ / "transcript").string()};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            _exit(127);
        }
        ::close(out[1]);
        FILE* in = ::fdopen(out[0], "r");
        char line[512];
        for (int i = 0; i < lines && std::fgets(line, sizeof line, in); ++i) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            lines_.push_back(text);
        }
        out_ = in;
        if (static_cast<int>(lines_.size()) < lines) throw std::runtime_error("tarnsim did not start");
    }
    ~Tarnsim() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        if (out_) std::fclose(out_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Line(int i) const { return lines_.at(static_cast<size_t>(i)); }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    std::filesystem::path dir_;
    std::vector<std::string> lines_;
};

// A command frame as a network link carries it: framing 0 terminal
// ("*NN text" CR LF), 1 minicomputer (STX NN text ETX).
inline std::string Frame(int address, const std::string& text, int framing = 0) {
    char a[3];
    std::snprintf(a, sizeof a, "%02d", address);
    if (framing == 1) return "\x02" + std::string(a) + text + "\x03";
    return "*" + std::string(a) + text + "\r\n";
}

// The minimal client: write a frame, read through the reply's LF.
class RawClient {
public:
    // A pseudo-terminal's path, in raw mode.
    static std::unique_ptr<RawClient> OverDevice(const std::string& path) {
        auto c = std::unique_ptr<RawClient>(new RawClient());
        c->fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (c->fd_ < 0) throw std::runtime_error("open " + path);
        termios t{};
        ::tcgetattr(c->fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(c->fd_, TCSANOW, &t);
        c->device_ = true;
        return c;
    }
    // mini: replies are minicomputer frames (through ETX, then the check
    // byte and one more), else terminal lines.
    explicit RawClient(const std::string& address, bool mini = false) : mini_(mini) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(7734);
        ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) throw std::runtime_error("connect");
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawClient() { ::close(fd_); }
    void Exchange(const std::string& frame, bool answered = true) {
        const ssize_t sent = device_ ? ::write(fd_, frame.data(), frame.size())
                                     : ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL);
        if (sent != static_cast<ssize_t>(frame.size()))
            throw std::runtime_error("send");
        if (!answered) return;
        // Bytes of the minicomputer reply's tail still to come after ETX.
        int tail = -1;
        for (;;) {
            for (; pos_ < len_; ++pos_) {
                if (tail > 0 && --tail == 0) {
                    ++pos_;
                    return;
                }
                if (tail < 0 && buf_[pos_] == (mini_ ? '\x03' : '\n')) {
                    if (!mini_) {
                        ++pos_;
                        return;
                    }
                    tail = 2;
                }
            }
            ssize_t n = ::read(fd_, buf_, sizeof buf_);
            if (n <= 0) throw std::runtime_error("recv");
            len_ = static_cast<size_t>(n);
            pos_ = 0;
        }
    }

private:
    RawClient() = default;
    int fd_ = -1;
    bool device_ = false;
    bool mini_ = false;
    char buf_[8192];
    size_t len_ = 0, pos_ = 0;
};

}  // namespace bench
