#pragma once
// The simulated controller's FTP server: the small command subset a client
// of the controller sends (USER, PASS, PWD, CWD, TYPE, PORT, EPRT, LIST,
// RETR, STOR, SIZE, RNFR, RNTO, QUIT), active mode only, over the files of a
// SimFileStore. One thread per control connection, all joined by Stop. Data
// connections are dialled only to loopback addresses.
//
// Every command and reply line is a transcript entry (LinkKind::Ftp) of the
// controller, so one transcript shows the command link and the file server
// in the order things happened.
#include <atomic>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "SimConnections.h"
#include "SimController.h"
#include "SimFileStore.h"

namespace ferrolyn::sim {

inline constexpr uint16_t kFileServerPort = 21;

struct SimFileServerOptions {
    std::string address = "127.0.0.2";  // must lie in 127.0.0.0/8
    uint16_t port = kFileServerPort;
};

class SimFileServer {
public:
    SimFileServer(SimController& controller, SimFileStore& files, SimFileServerOptions options);
    ~SimFileServer();
    SimFileServer(const SimFileServer&) = delete;
    SimFileServer& operator=(const SimFileServer&) = delete;

    // Binds and starts the accepting thread; throws SimError (nothing left running).
    void Start();
    // Closes every connection and joins every thread. Safe to call twice.
    void Stop();
    bool Running() const { return running_; }
    int ConnectionsAccepted() const { return connections_.Accepted(); }

private:
    struct Conn {
        int fd = -1;
        int id = 0;
    };
    // What one control connection has been told so far.
    struct Session {
        std::string user;
        bool loggedIn = false;
        std::optional<sockaddr_in> dataAddress;  // the last PORT/EPRT, used up by a transfer
        std::string renameFrom;
        std::optional<Fault> dataFault;  // Stall, Cut, NoDial, Endless or Hold for the transfer under way
    };

    void ConnectionLoop(Conn conn);
    // False when the control connection must close.
    bool Command(Conn& conn, Session& s, const std::string& line);
    bool Transfer(Conn& conn, Session& s, const std::string& verb, const std::string& arg);
    bool Reply(Conn& conn, std::string_view line);
    void RecordLine(const Conn& conn, Direction dir, std::string bytes);
    // The data connection to the last PORT, or -1.
    int Dial(const sockaddr_in& to);
    bool SendAll(int fd, std::string_view bytes);
    // Reads until the peer closes (or `limit` bytes came); false when the
    // connection failed first.
    bool ReceiveAll(int fd, std::string& into, size_t limit = size_t(-1));
    // Leaves a data connection open and silent until the peer closes it,
    // the server stops, or an idle data connection's time-out.
    void HoldOpen(int fd);
    // Says nothing more on the control connection until the client closes
    // it (or the server stops); false: the connection then closes.
    bool HoldReply(Conn& conn);
    // Sends bytes until the peer stops taking them or the server stops.
    void SendWithoutEnd(int fd);
    // Continuation lines until the peer stops taking them or the server stops.
    bool ReplyWithoutEnd(Conn& conn, int delayMs);
    // Waits for fd (events) or until stopping; the revents, 0 on time-out, -1 when stopping.
    int Wait(int fd, short events, int timeoutMs);

    SimController& ctl_;
    SimFileStore& files_;
    SimFileServerOptions opt_;
    in_addr bindAddress_{};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    int wakeFd_ = -1;
    int listenFd_ = -1;
    std::thread acceptThread_;
    SimConnections connections_;
};

}  // namespace ferrolyn::sim
