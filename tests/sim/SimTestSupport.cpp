/*
 * Builds the raw byte frames that tests send, a byte-level client over a TCP socket or
 * pseudo-terminal, a small SQLite fixture database, and a wrapper that runs tarnsim as a child
 * process. Every RawLink reader pulls from the shared buf_ through Fill, so bytes that arrive
 * beyond one reply stay queued for the next read. ConnectTcp and OpenPty each begin with Close,
 * which empties that buffer and clears the closed flag. TarnsimProcess spawns the program with its
 * standard output on a pipe, which ReadLine reads one byte at a time.
 */
#include "SimTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <sqlite3.h>

#include "model/CDbSQLite.h"

// posix_spawn passes this process's environment on to tarnsim unchanged.
extern char** environ;

namespace ferrolyn::sim::test {

// %02d pads to at least two digits, so address 7 gives "*07" + text + CR LF, while 123 gives
// "*123"; the 8-byte buffer holds any such int.
std::string TerminalFrame(int address, std::string_view text) {
    char a[8];
    std::snprintf(a, sizeof a, "%02d", address);
    return "*" + std::string(a) + std::string(text) + "\r\n";
}

// The check byte is the XOR of every byte after STX up to and including ETX. For address 5 and
// text "A", 0x30 ^ 0x35 ^ 0x41 ^ 0x03 = 0x47.
std::string MiniFrame(int address, std::string_view text, bool withCheck, bool badCheck) {
    char a[8];
    std::snprintf(a, sizeof a, "%02d", address);
    std::string f = std::string(1, STX) + a + std::string(text) + ETX;
    if (withCheck) {
        unsigned char c = 0;
        // Starts at index 1 so that STX stays out of the check.
        for (size_t i = 1; i < f.size(); ++i) c ^= static_cast<unsigned char>(f[i]);
        // Flipping the lowest bit always yields a wrong check byte, whatever the correct value
        // was.
        if (badCheck) c ^= 0x01;
        f += char(c);
        f += char(0x7F);
        f += char(0x00);
    }
    return f;
}

RawLink::~RawLink() { Close(); }

// Clears closed_ and the buffer as well as the descriptor, so the same RawLink can be reused for a
// fresh connection.
void RawLink::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    buf_.clear();
    closed_ = false;
}

bool RawLink::ConnectTcp(const std::string& address, int port) {
    Close();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    // The address must be dotted IPv4 text, such as the output of TestAddress.
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        Close();
        return false;
    }
    return true;
}

bool RawLink::OpenPty(const std::string& path) {
    Close();
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    termios tio{};
    tcgetattr(fd_, &tio);
    // Raw mode stops the terminal line discipline from translating CR/LF or buffering bytes, so
    // frames pass through exactly as sent.
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
    return true;
}

// Loops over short writes until every byte is out. It returns false on the first error or
// zero-length write, and bytes written before that stay sent.
bool RawLink::Send(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Makes a single read of at most 8192 bytes per call. A read of zero or an error marks the link
// closed, and later calls then fail at once.
bool RawLink::Fill(int timeoutMs) {
    if (fd_ < 0 || closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char b[8192];
    ssize_t n = read(fd_, b, sizeof b);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buf_.append(b, size_t(n));
    return true;
}

// Searches the already buffered bytes first, so a reply that arrived together with an earlier one
// is returned without waiting.
std::string RawLink::ReadUntil(char end, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t i = buf_.find(end);
        if (i != std::string::npos) {
            std::string out = buf_.substr(0, i + 1);
            buf_.erase(0, i + 1);
            return out;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // When Fill fails before the deadline on a link that is still open, the loop simply polls
        // again with the remaining time.
        if (left.count() <= 0 || !Fill(int(left.count()))) {
            if (std::chrono::steady_clock::now() >= deadline || closed_) return {};
        }
    }
}

// Whatever arrived is returned even when it is short: asking for 5 bytes when only 3 came before
// the deadline yields those 3 and leaves the buffer empty.
std::string RawLink::ReadN(size_t n, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (buf_.size() < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (!Fill(int(left.count())) && closed_) break;
    }
    std::string out = buf_.substr(0, std::min(n, buf_.size()));
    buf_.erase(0, out.size());
    return out;
}

// Both reads share the same timeout value, so the whole call can take up to twice timeoutMs. If
// the ETX part times out, nothing is read after it.
std::string RawLink::ReadMini(int timeoutMs) {
    std::string head = ReadUntil(ETX, timeoutMs);
    if (head.empty()) return {};
    return head + ReadN(2, timeoutMs);
}

// Bytes already queued count as traffic, so the answer is false before any waiting begins.
bool RawLink::Quiet(int ms) {
    if (!buf_.empty()) return false;
    return !Fill(ms) && !closed_ && buf_.empty();
}

// Polls in 50 ms steps until the deadline. Data that arrives meanwhile is read and thrown away,
// not added to buf_.
bool RawLink::ClosedByPeer(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed_ && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        // A hangup or error with no readable data counts as closed at once, without a read that
        // would return zero.
        if (p.revents & (POLLHUP | POLLERR) && !(p.revents & POLLIN)) return true;
        char b[4096];
        ssize_t n = read(fd_, b, sizeof b);
        if (n <= 0) closed_ = true;
    }
    return closed_;
}

// Deletes any file already at path, then builds the dictionary tables and a few parameter tables
// in one batch of SQL, with synchronous writes off.
std::string MakeFixtureTemplate(const std::string& path) {
    unlink(path.c_str());
    CDbSQLite db;
    db.Open(path);
    sqlite3_exec(db.Handle(), R"SQL(
PRAGMA synchronous = OFF;
CREATE TABLE core_tables (core_tables_id INTEGER, table_name TEXT, max_rows INTEGER, table_type TEXT, database_name TEXT);
CREATE TABLE core_columns (core_columns_id INTEGER, column_name TEXT, data_type TEXT);
CREATE TABLE var_columns (var_columns_id INTEGER, column_id INTEGER, table_id INTEGER, max_value REAL, min_value REAL, var_security INTEGER);
INSERT INTO core_tables VALUES (1,'system_config',1,'parameters','pDB'), (2,'comm_config',1,'parameters','pDB'),
  (3,'load_arm_layout',1,'parameters','pDB'), (4,'arm_config',6,'parameters','pDB'),
  (5,'meter_config',36,'parameters','pDB'), (6,'recipe_inj_config',88,'parameters','pDB'),
  (7,'bay_config',2,'parameters','pDB'), (8,'security_config',1,'parameters','pDB'),
  (9,'missing_values',1,'parameters','pDB'), (10,'core_literals',1,'text','cDB');
INSERT INTO core_columns VALUES (1,'flow_rate_units','INTEGER'), (2,'site_name','TEXT'), (3,'max_flow','FLOAT'),
  (4,'com_lnk_prog','INTEGER'), (5,'num_physical_arms','INTEGER'), (6,'arm_name','TEXT'),
  (7,'meter_factor','FLOAT'), (8,'meter_tag','TEXT'), (9,'inj_vol','INTEGER'), (10,'bay_excess','INTEGER'),
  (11,'sec_input_1','INTEGER'), (12,'controller_ip','IPv4'), (13,'ghost','TEXT');
INSERT INTO var_columns VALUES (1,1,1,3,0,2), (2,2,1,12,0,3), (3,3,1,5000,0,1), (4,4,2,3,0,1), (5,5,3,6,1,1),
  (6,6,4,10,0,2), (7,7,5,1.2,0.8,4), (8,8,5,8,0,4), (9,9,6,999,0,1), (10,10,7,9,0,1), (11,11,8,4,0,6),
  (12,12,2,15,0,3), (13,13,9,8,0,1);
CREATE TABLE system_config (system_config_id INTEGER, flow_rate_units INTEGER, site_name TEXT, max_flow REAL);
INSERT INTO system_config VALUES (1, 2, NULL, 4000.5);
CREATE TABLE comm_config (comm_config_id INTEGER, com_lnk_prog INTEGER, controller_ip TEXT);
INSERT INTO comm_config VALUES (1, 1, '127.0.0.9');
CREATE TABLE load_arm_layout (load_arm_layout_id INTEGER, num_physical_arms INTEGER);
INSERT INTO load_arm_layout VALUES (1, 2);
CREATE TABLE arm_config (arm_config_id INTEGER, arm_name TEXT);
INSERT INTO arm_config VALUES (1,'Arm 1'),(2,'Arm 2'),(3,'Arm 3'),(4,'Arm 4'),(5,'Arm 5'),(6,'Arm 6');
CREATE TABLE meter_config (meter_config_id INTEGER, meter_factor REAL, meter_tag TEXT);
CREATE TABLE recipe_inj_config (recipe_no INTEGER, inj_no INTEGER, inj_vol INTEGER);
CREATE TABLE bay_config (bay_config_id INTEGER, bay_excess INTEGER);
INSERT INTO bay_config VALUES (1, 3), (2, 4);
CREATE TABLE security_config (security_config_id INTEGER, sec_input_1 INTEGER);
INSERT INTO security_config VALUES (1, 0);
)SQL", nullptr, nullptr, nullptr);
    // Meter tags name arm and meter ("A2M3"); injector volumes count the slot.
    db.Begin();
    // 36 rows make six arms of six meters: r = 7 gives row id 8 and tag "A2M2".
    for (int r = 0; r < 36; ++r) {
        auto st = db.CreateStatement("INSERT INTO meter_config VALUES (?, 1.0, ?)");
        st->Bind(1, r + 1);
        st->Bind(2, "A" + std::to_string(r / 6 + 1) + "M" + std::to_string(r % 6 + 1));
        st->Execute();
    }
    // r / 44 picks the recipe and r % 44 the injector: r = 44 gives recipe 2, injector 1, volume
    // 44.
    for (int r = 0; r < 88; ++r) {
        auto st = db.CreateStatement("INSERT INTO recipe_inj_config VALUES (?, ?, ?)");
        st->Bind(1, r / 44 + 1);
        st->Bind(2, r % 44 + 1);
        st->Bind(3, r);
        st->Execute();
    }
    db.Commit();
    db.Close();
    return path;
}

std::string TestAddress(int n) { return "127.0.7." + std::to_string(n); }

// If pipe fails, pid_ and out_ both stay -1, so Started() is false and the destructor has nothing
// to release.
TarnsimProcess::TarnsimProcess(const std::vector<std::string>& args) {
    std::string exe = std::string(FERROLYN_BINARY_DIR) + "/tests/sim/tarnsim";
    std::vector<std::string> all = {exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // In the child, the pipe's write end becomes standard output, and its read end is closed.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops its own write end, so ReadLine sees end-of-file once the child and its
    // copies of the pipe close.
    close(out[1]);
    out_ = out[0];
}

TarnsimProcess::~TarnsimProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

// Returns the text gathered so far, which may be empty, when the pipe reaches end-of-file or a
// read fails.
std::string TarnsimProcess::ReadLine() {
    std::string line;
    char c;
    while (out_ >= 0 && read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

int TarnsimProcess::Terminate() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const bool reaped = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    // A child killed by the signal, and not exiting by itself, yields -1. Clearing pid_ above
    // keeps the destructor from signalling it again.
    return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ferrolyn::sim::test
