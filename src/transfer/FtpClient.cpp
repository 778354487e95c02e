#include "transfer/FtpClient.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <set>

#include "link/CTimeoutSocket.h"
#include "platform/Cp1252.h"

namespace ferrolyn {
namespace {

constexpr int kSliceMs = 50;
// The window is redrawn this often while bytes flow; more often only costs
// the transfer's time.
constexpr int64_t kPumpEveryMs = 20;
constexpr const char* kUser = "ftpuser:5093Brenta";
// The goodbye is a courtesy: a server that does not answer it at once is
// not waited for.
constexpr int kGoodbyeMs = 250;

// What the user reads of a failed operation, in the program's words: the
// library's own texts ("Upload failed (at start/before it took off)") speak
// of its inner workings. The server's refusal, where it gave one, is shown
// beside it.
std::string FailureWords(CURLcode result) {
    switch (result) {
        case CURLE_UPLOAD_FAILED: return "The Tarnwick refused to store the file";
        case CURLE_REMOTE_FILE_NOT_FOUND: return "The Tarnwick has no such file";
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_LOGIN_DENIED: return "The Tarnwick refused access";
        case CURLE_QUOTE_ERROR: return "The Tarnwick refused the command";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_PORT_FAILED:
        case CURLE_FTP_CANT_GET_HOST: return "The Tarnwick's file server could not be reached";
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_FTP_ACCEPT_TIMEOUT: return "The Tarnwick's file server stopped answering";
        case CURLE_READ_ERROR: return "The file to send could not be read";
        case CURLE_WRITE_ERROR: return "The received file could not be kept";
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT: return "The Tarnwick's file server gave an answer that cannot be read";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING: return "The connection to the Tarnwick's file server was lost";
        default: return "The file transfer with the Tarnwick failed";
    }
}

// Pacing the pump is about how often the screen is redrawn: real time,
// whatever clock the waits take.
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The session's clock for the probe, with Cancel closing the probe's socket
// after a pump: the connect wait sees the socket gone and ends at once.
class ProbeClock : public Clock {
public:
    ProbeClock(Clock& base, const std::function<bool()>& cancelled) : base_(base), cancelled_(cancelled) {}
    int64_t NowMs() override { return base_.NowMs(); }
    void SleepMs(int64_t ms) override { base_.SleepMs(ms); }
    void Pump() override {
        base_.Pump();
        if (socket && cancelled_ && cancelled_()) {
            cancelSeen = true;
            socket->Close();
        }
    }
    CTimeoutSocket* socket = nullptr;
    bool cancelSeen = false;

private:
    Clock& base_;
    const std::function<bool()>& cancelled_;
};

}  // namespace

struct FtpClient::Handle {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    // The socket the library opened last: during a transfer, the one it
    // listens on for the server's data connection.
    int opened = -1;
    // Every socket the library holds open, the control connection's among them.
    std::set<int> open;
    ~Handle() {
        // The multi handle holds the connection cache: cleaning it up closes
        // the session's connection.
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
    // Shut down, the sockets fail at once: the library's own QUIT goes
    // nowhere and nothing waits for an answer. (The library would wait for
    // one as long as for any reply, without a pump.)
    void ShutDown() {
        for (int fd : open) ::shutdown(fd, SHUT_RDWR);
    }
    // QUIT on the control connection (the one socket open that is not
    // listening), and its answer read if it comes at once: a connection
    // closed with bytes unread is reset rather than ended.
    void SayGoodbye() {
        static constexpr char kQuit[] = "QUIT\r\n";
        for (int fd : open) {
            int listening = 0;
            socklen_t len = sizeof listening;
            if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || listening) continue;
            if (::send(fd, kQuit, sizeof kQuit - 1, MSG_NOSIGNAL | MSG_DONTWAIT) != ssize_t(sizeof kQuit - 1)) continue;
            pollfd p{fd, POLLIN, 0};
            char answer[512];
            if (::poll(&p, 1, kGoodbyeMs) > 0) ::recv(fd, answer, sizeof answer, MSG_DONTWAIT);
        }
    }
};

FtpClient::FtpClient(std::string host, unsigned port, Clock& clock, std::function<bool()> cancelled)
    : host_(std::move(host)), port_(port), clock_(clock), cancelled_(std::move(cancelled)) {}

FtpClient::~FtpClient() { Disconnect(); }

void FtpClient::GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }

std::string FtpClient::Url(const std::string& path) const {
    std::string url = "ftp://" + host_ + ":" + std::to_string(port_) + "/";
    if (path.empty()) return url;
    char* escaped = curl_easy_escape(handle_->easy, path.c_str(), int(path.size()));
    if (escaped) {
        url += escaped;
        curl_free(escaped);
    }
    return url;
}

void FtpClient::Fail(FtpFailure failure, std::string error) {
    failure_ = failure;
    lastError_ = std::move(error);
}

bool FtpClient::Tick() {
    const int64_t now = SteadyMs();
    if (now - lastPumpMs_ >= kPumpEveryMs) {
        lastPumpMs_ = now;
        clock_.Pump();
    }
    if (!cancelSeen_ && cancelled_ && cancelled_()) cancelSeen_ = true;
    // Nothing moved, neither a reply line nor a byte of data, for the
    // time-out: the server has stopped taking part.
    if (SteadyMs() - lastMoveMs_ >= int64_t(timeoutSeconds_) * 1000) stalled_ = true;
    return cancelSeen_ || stalled_;
}

int FtpClient::Progress(int64_t received, int64_t sent) {
    if (received != received_ || sent != sent_) {
        received_ = received;
        sent_ = sent;
        lastMoveMs_ = SteadyMs();
    }
    return Tick() ? 1 : 0;
}

bool FtpClient::Connect() {
    Disconnect();
    failure_ = FtpFailure::None;
    lastError_.clear();
    return Probe() && LogIn();
}

bool FtpClient::Probe() {
    // The server must answer a plain connect before a session is tried.
    ProbeClock clock(clock_, cancelled_);
    CTimeoutSocket probe(clock);
    clock.socket = &probe;
    probe.SetConnectTimeout(std::min(CTimeoutSocket::kDefaultConnectTimeout, timeoutSeconds_));
    const bool answered = probe.Connect(host_, port_);
    probe.Close();
    if (clock.cancelSeen || (cancelled_ && cancelled_())) {
        Fail(FtpFailure::Cancelled, "Cancelled");
        return false;
    }
    if (!answered) Fail(FtpFailure::Failed, "Could not connect to " + host_ + ":" + std::to_string(port_));
    return answered;
}

bool FtpClient::LogIn() {
    handle_ = std::make_unique<Handle>();
    handle_->easy = curl_easy_init();
    handle_->multi = curl_multi_init();
    if (!handle_->easy || !handle_->multi) {
        handle_.reset();
        Fail(FtpFailure::Failed, "libcurl could not start");
        return false;
    }
    // The login check: USER, PASS, PWD and nothing else.
    loggingIn_ = true;
    const bool ok = Perform("", [](void* e) { curl_easy_setopt(static_cast<CURL*>(e), CURLOPT_NOBODY, 1L); });
    loggingIn_ = false;
    if (!ok) {
        Drop();
        return false;
    }
    return true;
}

void FtpClient::AwaitDataConnection() {
    const int fd = handle_ ? handle_->opened : -1;
    int listening = 0;
    socklen_t len = sizeof listening;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) return;
    // The server dials its data connection after its 150 reply. This
    // library, when it looks for the connection at the 150 and finds none
    // yet, can now and then end the transfer at once, empty and without
    // error, and take the server's closing reply as the answer to the next
    // command. Holding the reply back until the connection is waiting
    // keeps it on the path where it accepts the connection at once.
    const int64_t deadline = SteadyMs() + int64_t(timeoutSeconds_) * 1000;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) != 0) return;  // waiting, or an error the library will meet
        // Cancel and the deadline end the wait; the library then meets
        // them in its progress callback and its own accept time-out.
        if (Tick() || SteadyMs() >= deadline) return;
    }
}

bool FtpClient::TakeReplyLine(const std::string& line) {
    const int64_t now = SteadyMs();
    if (!inReply_) {
        inReply_ = true;
        replyBytes_ = 0;
        replyStartMs_ = now;
    }
    replyBytes_ += line.size();
    // "123 text" ends a reply; "123-text" and lines without a code go on.
    const bool last = line.size() >= 4 && line[3] == ' ' && std::isdigit(static_cast<unsigned char>(line[0])) &&
                      std::isdigit(static_cast<unsigned char>(line[1])) &&
                      std::isdigit(static_cast<unsigned char>(line[2]));
    if (last) inReply_ = false;
    // A reply whose continuation lines never end would otherwise hold the
    // session for as long as the server keeps writing.
    if (replyBytes_ > kMaxReply) {
        replyError_ = "The server's reply is longer than " + std::to_string(kMaxReply) + " bytes";
        return false;
    }
    if (!last && now - replyStartMs_ > int64_t(timeoutSeconds_) * 1000) {
        replyError_ = "The server's reply did not end within " + std::to_string(timeoutSeconds_) + " seconds";
        return false;
    }
    return true;
}

void FtpClient::Disconnect() {
    // Only a session whose last operation ended well is ended with QUIT:
    // after a cancel, a stall or a failure the server may be answering
    // nothing, and the QUIT would wait out the time-out with the window
    // frozen.
    if (!handle_) return;
    if (clean_) handle_->SayGoodbye();
    handle_->ShutDown();
    handle_.reset();
}

std::string FtpClient::Refusal() const {
    // "4yz" and "5yz": the server could not or would not do it.
    const bool refused = lastResponse_.size() >= 3 && (lastResponse_[0] == '4' || lastResponse_[0] == '5') &&
                         std::isdigit(static_cast<unsigned char>(lastResponse_[1])) &&
                         std::isdigit(static_cast<unsigned char>(lastResponse_[2]));
    return refused ? lastResponse_ : std::string();
}

void FtpClient::Drop() {
    if (handle_) handle_->ShutDown();
    handle_.reset();
}

bool FtpClient::Perform(const std::string& path, const std::function<void(void*)>& setup) {
    failure_ = FtpFailure::None;
    clean_ = false;
    lastResponse_.clear();
    if (!handle_) {
        Fail(FtpFailure::Failed, "Not connected");
        return false;
    }
    cancelSeen_ = false;
    stalled_ = false;
    received_ = sent_ = 0;
    lastMoveMs_ = SteadyMs();
    listingTooLarge_ = false;
    replyError_.clear();
    inReply_ = false;
    CURL* e = handle_->easy;
    handle_->error[0] = 0;
    handle_->opened = -1;
    curl_easy_setopt(e, CURLOPT_URL, Url(path).c_str());
    curl_easy_setopt(e, CURLOPT_USERPWD, kUser);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, handle_->error);
    // Active mode on the interface of the control connection, with PORT.
    curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(e, CURLOPT_FTP_USE_EPRT, 0L);
    curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, long(timeoutSeconds_));
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(timeoutSeconds_));
    curl_easy_setopt(e, CURLOPT_ACCEPTTIMEOUT_MS, long(timeoutSeconds_) * 1000L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, long(kPiece));
    curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(e, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(e, CURLOPT_QUOTE, nullptr);
    // A file being produced changes between a SIZE and the RETR: take what comes.
    curl_easy_setopt(e, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t n, void* self) -> size_t {
        auto* c = static_cast<FtpClient*>(self);
        c->lastMoveMs_ = SteadyMs();
        std::string line(data, size * n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!c->TakeReplyLine(line)) return 0;
        // The controller's server speaks its code page, as its link does.
        if (!line.empty()) c->lastResponse_ = Cp1252ToUtf8(line);
        if (line.rfind("150", 0) == 0 || line.rfind("125", 0) == 0) c->AwaitDataConnection();
        return size * n;
    });
    // Called at least once a second, also while the library waits inside a
    // call of its own (the server's closing reply): Cancel and a stall are
    // seen there too. Its counts are the bytes that moved.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION,
                     +[](void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) -> int {
                         return static_cast<FtpClient*>(self)->Progress(received, sent);
                     });
    // Each command sent starts a new step: a failure is told with its own
    // step's reply only, never with the answer to an earlier command.
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION,
                     +[](CURL*, curl_infotype type, char*, size_t, void* self) -> int {
                         if (type == CURLINFO_HEADER_OUT) static_cast<FtpClient*>(self)->lastResponse_.clear();
                         return 0;
                     });
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, handle_.get());
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION,
                     +[](void* h, curlsocktype, curl_sockaddr* address) -> curl_socket_t {
                         const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
                         auto* handle = static_cast<Handle*>(h);
                         handle->opened = fd;
                         if (fd >= 0) handle->open.insert(fd);
                         return fd < 0 ? CURL_SOCKET_BAD : fd;
                     });
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, handle_.get());
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, +[](void* h, curl_socket_t fd) -> int {
        auto* handle = static_cast<Handle*>(h);
        if (handle->opened == fd) handle->opened = -1;
        handle->open.erase(fd);
        return ::close(fd);
    });
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* self) -> size_t {
        auto* c = static_cast<FtpClient*>(self);
        const size_t total = size * n;
        for (size_t done = 0; done < total;) {
            const size_t piece = std::min(kPiece, total - done);
            if (!c->sink_ || !c->sink_(data + done, piece)) return 0;  // stops the transfer
            done += piece;
        }
        return total;
    });
    curl_easy_setopt(e, CURLOPT_READDATA, this);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, +[](char* buffer, size_t size, size_t n, void* self) -> size_t {
        auto* c = static_cast<FtpClient*>(self);
        const size_t got = c->source_ ? c->source_(buffer, std::min(kPiece, size * n)) : 0;
        return got == kAbortWrite ? size_t(CURL_READFUNC_ABORT) : got;
    });
    setup(e);

    CURLcode result = CURLE_OK;
    bool finished = false;
    curl_multi_add_handle(handle_->multi, e);
    for (int running = 1; running;) {
        if (curl_multi_perform(handle_->multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running) curl_multi_poll(handle_->multi, nullptr, 0, kSliceMs, nullptr);
        if (Tick()) break;
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(handle_->multi, &left)) {
        if (m->msg == CURLMSG_DONE && m->easy_handle == e) {
            result = m->data.result;
            finished = true;
        }
    }
    // Removing a transfer that has not finished ends it where it stands.
    curl_multi_remove_handle(handle_->multi, e);
    sink_ = nullptr;
    source_ = nullptr;
    if ((cancelSeen_ || stalled_) && !(finished && result == CURLE_OK)) {
        // The session is in no known state: a later operation starts afresh.
        Drop();
        if (cancelSeen_) Fail(FtpFailure::Cancelled, "Cancelled");
        else Fail(FtpFailure::TimedOut, "Nothing moved for " + std::to_string(timeoutSeconds_) + " seconds");
        return false;
    }
    long code = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    if (result == CURLE_OK && code >= 100 && code < 200) {
        // The transfer ended with the server's closing reply still to come:
        // what arrived may be short, and the reply would be taken as the
        // answer to the next command. A fresh session starts clean (not
        // from within a login, which a server answering so would repeat).
        const std::string response = lastResponse_;
        const bool relogin = !loggingIn_;
        Drop();
        if (relogin) LogIn();
        Fail(FtpFailure::Failed, "The transfer ended before the server confirmed it");
        lastResponse_ = response;
        return false;
    }
    if (result == CURLE_OK) {
        clean_ = true;
        return true;
    }
    if (listingTooLarge_) {
        Fail(FtpFailure::TooLarge, "The server's listing is larger than " + std::to_string(kMaxListing >> 20) + " MiB");
        return false;
    }
    if (!replyError_.empty()) {
        Fail(FtpFailure::Failed, replyError_);
        return false;
    }
    const bool timedOut = result == CURLE_OPERATION_TIMEDOUT || result == CURLE_FTP_ACCEPT_TIMEOUT;
    Fail(timedOut ? FtpFailure::TimedOut : FtpFailure::Failed, FailureWords(result));
    return false;
}

bool FtpClient::List(const std::string& command, std::string& out) {
    out.clear();
    sink_ = [this, &out](const char* d, size_t n) {
        if (out.size() + n > kMaxListing) {
            listingTooLarge_ = true;
            return false;
        }
        out.append(d, n);
        return true;
    };
    return Perform("", [&command](void* e) {
        curl_easy_setopt(static_cast<CURL*>(e), CURLOPT_CUSTOMREQUEST, command.c_str());
    });
}

bool FtpClient::Read(const std::string& remote, const std::function<bool(const char*, size_t)>& sink) {
    sink_ = sink;
    return Perform(remote, [](void*) {});
}

bool FtpClient::ReadSome(const std::string& remote, size_t limit, std::string& out) {
    out.clear();
    bool full = false;
    sink_ = [&](const char* d, size_t n) {
        out.append(d, std::min(n, limit - out.size()));
        full = out.size() >= limit;
        return !full;
    };
    if (Perform(remote, [](void*) {})) return true;
    // Stopping early is not a failure.
    if (full && failure_ == FtpFailure::Failed) {
        failure_ = FtpFailure::None;
        clean_ = true;
    }
    return failure_ == FtpFailure::None;
}

bool FtpClient::Write(const std::string& remote, const std::function<size_t(char*, size_t)>& source) {
    source_ = source;
    return Perform(remote, [](void* e) { curl_easy_setopt(static_cast<CURL*>(e), CURLOPT_UPLOAD, 1L); });
}

bool FtpClient::WriteBytes(const std::string& remote, const std::string& bytes) {
    size_t at = 0;
    return Write(remote, [&](char* buffer, size_t max) {
        const size_t n = std::min(max, bytes.size() - at);
        std::copy_n(bytes.data() + at, n, buffer);
        at += n;
        return n;
    });
}

bool FtpClient::Rename(const std::string& from, const std::string& to) {
    curl_slist* quote = curl_slist_append(nullptr, ("RNFR " + from).c_str());
    quote = curl_slist_append(quote, ("RNTO " + to).c_str());
    const bool ok = Perform("", [quote](void* e) {
        curl_easy_setopt(static_cast<CURL*>(e), CURLOPT_NOBODY, 1L);
        curl_easy_setopt(static_cast<CURL*>(e), CURLOPT_QUOTE, quote);
    });
    if (handle_) curl_easy_setopt(handle_->easy, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    return ok;
}

}  // namespace ferrolyn
