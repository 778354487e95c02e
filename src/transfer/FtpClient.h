#pragma once
// One FTP session with a controller, in active mode, over libcurl. The easy
// handle keeps its control connection from Connect until Disconnect;
// every transfer runs through a multi handle polled in short slices, and
// the session's clock pumps the window at least every 50 ms while a reply
// or data is awaited. Reads and writes move at most 1400 bytes at a time.
//
// Every operation ends: a reply must come within the session's time-out, a
// transfer in which no byte moves for that long ends as timed out, a reply
// or a listing beyond its cap is refused, and the cancel test, asked after
// every pump, stops any of them within one slice.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Clock.h"

namespace ferrolyn {

// Why the last operation of a session failed.
enum class FtpFailure {
    None,
    Failed,     // the server refused, the connection broke, a sink stopped it
    TimedOut,   // no reply, no data connection or no byte moved for the time-out
    Cancelled,  // the cancel test said so
    TooLarge,   // a listing beyond kMaxListing
};

class FtpClient {
public:
    static constexpr std::size_t kPiece = 1400;
    static constexpr std::size_t kAbortWrite = std::size_t(-1);
    // A controller's directory lists a handful of files: a listing beyond
    // this is no listing of one.
    static constexpr std::size_t kMaxListing = std::size_t(1) << 20;
    // One reply, all its continuation lines together.
    static constexpr std::size_t kMaxReply = 16384;
    static constexpr int kDefaultTimeoutSeconds = 20;

    // clock: the probe's and the session's waits pump the window through it.
    // cancelled: asked after every pump; true ends the operation under way.
    FtpClient(std::string host, unsigned port, Clock& clock, std::function<bool()> cancelled = {});
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Once per process, before any other thread runs (main).
    static void GlobalInit();

    // A plain TCP probe of the server, then the login ("ftpuser"). False
    // when either fails; LastError says why.
    bool Connect();
    // Ends the session: with QUIT when its last operation ended well, else
    // by closing the connection at once.
    void Disconnect();
    bool IsConnected() const { return handle_ != nullptr; }

    // A command with a readable reply ("LIST", "LIST -al"): the data the
    // server sends over the data connection, at most kMaxListing bytes.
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

    // The server's last reply line to the last command sent, without CR LF;
    // empty when that command got none.
    const std::string& LastResponse() const { return lastResponse_; }
    // LastResponse when it is the server's refusal (a 4xx or 5xx reply),
    // else empty.
    std::string Refusal() const;
    // Why the last operation failed: libcurl's text, or ours.
    const std::string& LastError() const { return lastError_; }
    FtpFailure LastFailure() const { return failure_; }

    // Seconds for the connect, each reply, the data connection and a
    // transfer in which nothing moves (tests shorten them).
    void SetTimeouts(int seconds) { timeoutSeconds_ = seconds; }
    int Timeouts() const { return timeoutSeconds_; }

private:
    struct Handle;
    bool Probe();
    bool LogIn();
    // Closes the connection without a word to the server.
    void Drop();
    void AwaitDataConnection();
    bool Perform(const std::string& path, const std::function<void(void*)>& setup);
    std::string Url(const std::string& path) const;
    // Pumps when the last pump is a slice old; true when the operation must
    // stop: the user cancelled it, or nothing moved for the time-out.
    bool Tick();
    // The library's counts of bytes received and sent so far; non-zero
    // stops the transfer.
    int Progress(int64_t received, int64_t sent);
    // Keeps track of one reply's lines; false when it runs beyond its caps.
    bool TakeReplyLine(const std::string& line);
    void Fail(FtpFailure failure, std::string error);

    std::string host_;
    unsigned port_;
    Clock& clock_;
    std::function<bool()> cancelled_;
    int timeoutSeconds_ = kDefaultTimeoutSeconds;
    std::unique_ptr<Handle> handle_;
    bool loggingIn_ = false;
    std::string lastResponse_;
    std::string lastError_;
    FtpFailure failure_ = FtpFailure::None;
    // The last operation ended well: the session may end politely.
    bool clean_ = false;
    // Per operation.
    bool cancelSeen_ = false;
    bool stalled_ = false;
    int64_t received_ = 0;
    int64_t sent_ = 0;
    int64_t lastMoveMs_ = 0;
    bool listingTooLarge_ = false;
    std::string replyError_;
    bool inReply_ = false;
    std::size_t replyBytes_ = 0;
    int64_t replyStartMs_ = 0;
    int64_t lastPumpMs_ = 0;
    std::function<bool(const char*, std::size_t)> sink_;
    std::function<std::size_t(char*, std::size_t)> source_;
};

}  // namespace ferrolyn
