#pragma once
// One FTP session with a controller, in active mode, over libcurl. The easy
// handle keeps its control connection from Connect until Disconnect (QUIT);
// every transfer runs through a multi handle polled in short slices so the
// caller's pump runs at least every 100 ms while a reply or data is awaited.
// Reads and writes move at most 1400 bytes at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ferrolyn {

class FtpClient {
public:
    static constexpr std::size_t kPiece = 1400;
    static constexpr std::size_t kAbortWrite = std::size_t(-1);

    // pump: called between waits (may be empty).
    FtpClient(std::string host, unsigned port, std::function<void()> pump = {});
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Once per process, before any other thread runs (main).
    static void GlobalInit();

    // A plain TCP probe of the server, then the login ("ftpuser"). False
    // when either fails; LastError says why.
    bool Connect();
    // Ends the session (QUIT) and drops the handle.
    void Disconnect();
    bool IsConnected() const { return handle_ != nullptr; }

    // A command with a readable reply ("LIST", "LIST -al"): the data the
    // server sends over the data connection.
    bool List(const std::string& command, std::string& out);
    // RETR in pieces to `sink` (false from the sink stops the transfer).
    bool Read(const std::string& remote, const std::function<bool(const char*, std::size_t)>& sink);
    // Reads at most `limit` bytes and stops.
    bool ReadSome(const std::string& remote, std::size_t limit, std::string& out);
    // STOR from `source`, which fills at most the given number of bytes and
    // returns how many (0 at the end, kAbortWrite to give up).
    bool Write(const std::string& remote, const std::function<std::size_t(char*, std::size_t)>& source);
    bool WriteBytes(const std::string& remote, const std::string& bytes);
    // RNFR / RNTO.
    bool Rename(const std::string& from, const std::string& to);

    // The server's last reply line, without CR LF.
    const std::string& LastResponse() const { return lastResponse_; }
    // Why the last operation failed: libcurl's text.
    const std::string& LastError() const { return lastError_; }

    // Seconds for the connect, each reply and the data connection (tests shorten them).
    void SetTimeouts(int seconds) { timeoutSeconds_ = seconds; }

private:
    struct Handle;
    bool LogIn();
    void AwaitDataConnection();
    bool Perform(const std::string& path, const std::function<void(void*)>& setup);
    std::string Url(const std::string& path) const;

    std::string host_;
    unsigned port_;
    std::function<void()> pump_;
    int timeoutSeconds_ = 20;
    std::unique_ptr<Handle> handle_;
    bool loggingIn_ = false;
    std::string lastResponse_;
    std::string lastError_;
    // Per transfer.
    std::function<bool(const char*, std::size_t)> sink_;
    std::function<std::size_t(char*, std::size_t)> source_;
};

}  // namespace ferrolyn
