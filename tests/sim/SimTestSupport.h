#pragma once
// Hand-written clients for the simulator's tests: raw bytes over TCP and a
// pseudo-terminal, and a small template database.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace ferrolyn::sim::test {

inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;

// "*" NN text CR LF
std::string TerminalFrame(int address, std::string_view text);
// STX NN text ETX, plus C 0x7F 0x00 when withCheck; badCheck spoils C.
std::string MiniFrame(int address, std::string_view text, bool withCheck, bool badCheck = false);

class RawLink {
public:
    ~RawLink();
    bool ConnectTcp(const std::string& address, int port = 7734);
    bool OpenPty(const std::string& path);
    void Close();
    bool Send(std::string_view bytes);
    // Bytes up to and including `end`; "" on time-out (what came is kept in Pending()).
    std::string ReadUntil(char end, int timeoutMs = 2000);
    // Exactly n bytes, or fewer on time-out or close.
    std::string ReadN(size_t n, int timeoutMs = 2000);
    // A terminal reply: through LF.
    std::string ReadTerminal(int timeoutMs = 2000) { return ReadUntil('\n', timeoutMs); }
    // A mini reply: through ETX and the two bytes after it.
    std::string ReadMini(int timeoutMs = 2000);
    // True when nothing arrives within the time (and the link stays up).
    bool Quiet(int ms);
    // True when the peer closes (or hangs up) within the time.
    bool ClosedByPeer(int timeoutMs = 2000);
    const std::string& Pending() const { return buf_; }

private:
    // Appends what arrives within timeoutMs; false on time-out, close or error.
    bool Fill(int timeoutMs);
    int fd_ = -1;
    bool closed_ = false;
    std::string buf_;
};

// A template with a few tables: system_config (flow_rate_units INTEGER 0..3
// = "2", level 2; site_name text width 12 = ""; max_flow FLOAT 0..5000 =
// "4000.5"), comm_config (com_lnk_prog = "1"), load_arm_layout
// (num_physical_arms = "2"), arm_config (6 rows, arm_name "Arm N"),
// meter_config (36 rows, meter_factor FLOAT 0.8..1.2 = "1.0N" for row N
// counted from 1 within the arm... see the .cpp), recipe_inj_config
// (2 recipes x 44), bay_config (2 rows), security_config.
std::string MakeFixtureTemplate(const std::string& path);

// tarnsim as a child process, its standard output on a pipe.
class TarnsimProcess {
public:
    // The arguments after the program's name.
    explicit TarnsimProcess(const std::vector<std::string>& args);
    ~TarnsimProcess();  // a process still running is killed and reaped
    TarnsimProcess(const TarnsimProcess&) = delete;
    TarnsimProcess& operator=(const TarnsimProcess&) = delete;
    bool Started() const { return pid_ > 0; }
    // One line of its output without the LF.
    std::string ReadLine();
    // SIGTERM; its exit code, -1 when it did not exit by itself.
    int Terminate();

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A loopback address for one test: 127.0.7.<n>.
std::string TestAddress(int n);

}  // namespace ferrolyn::sim::test
