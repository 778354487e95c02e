// The simulated controller's FTP server, driven by a hand-written client:
// the command subset, the listing, request files and production, uploads,
// faults, the events beside the command link's, and tarnsim's options.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "SimTestSupport.h"
#include "SimScenario.h"
#include "Simulator.h"

using namespace ferrolyn::sim;
using namespace ferrolyn::sim::test;

namespace {

// The simulator is started on this port instead of the default 21, and the tarnsim test passes the
// same number as text, so the two must agree; ports below 1024 normally need privileges to bind.
constexpr int kPort = 2121;

// One FTP control connection, plus a listening socket for active-mode data.
class FtpRawClient {
public:
    // One address serves both ends: the control connection dials it, and Port binds the
    // active-mode listener on it, so the PORT sent names the same address the control connection
    // uses.
    explicit FtpRawClient(std::string address) : address_(std::move(address)) {}
    ~FtpRawClient() { CloseListener(); }

    // True only when the TCP connect succeeds and a non-empty first line (the greeting) arrives
    // within ReadReply's time-out. A server set not to greet fails this, which is why the
    // no-greeting case calls Link().ConnectTcp directly.
    bool Connect() { return link_.ConnectTcp(address_, kPort) && !ReadReply().empty(); }
    // rfind(prefix, 0) == 0 is a starts-with test, and && short-circuits, so PASS is sent only
    // after a 331. Any other reply gives false, as when a Refuse fault on PASS answers 530.
    bool Login() { return Cmd("USER ftpuser").rfind("331", 0) == 0 && Cmd("PASS 5093Brenta").rfind("230", 0) == 0; }
    // One reply line without CR LF ("" on time-out).
    std::string ReadReply(int timeoutMs = 3000) {
        std::string line = link_.ReadUntil('\n', timeoutMs);
        // Only a full CR LF is stripped: a line ending in a bare LF keeps it, and a timed-out read
        // returns "" unchanged.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.resize(line.size() - 2);
        return line;
    }
    // Sends one line and reads exactly one reply line, so any further lines of a multi-line reply
    // stay queued for the next read.
    std::string Cmd(const std::string& line) {
        link_.Send(line + "\r\n");
        return ReadReply();
    }
    RawLink& Link() { return link_; }

    // PORT for a fresh listener on the client's address; the server's reply.
    std::string Port() {
        // A transfer uses up the server's stored data address, so every call opens a new listener;
        // the old one is closed first so its descriptor is not kept open.
        CloseListener();
        listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, address_.c_str(), &sa.sin_addr);
        // sin_port is still zero here, so the kernel picks a free port, and getsockname below
        // reads back which one.
        bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        listen(listenFd_, 1);
        socklen_t len = sizeof sa;
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
        uint32_t a = ntohl(sa.sin_addr.s_addr);
        unsigned p = ntohs(sa.sin_port);
        char cmd[64];
        std::snprintf(cmd, sizeof cmd, "PORT %u,%u,%u,%u,%u,%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255,
                      p >> 8, p & 255);
        return Cmd(cmd);
    }

    struct Result {
        std::string first;   // 150 or the refusal
        std::string data;
        std::string last;    // 226, 425, ...
        bool dialled = false;
    };
    // A PORT, the command, and what came over the data connection.
    Result Transfer(const std::string& command, const std::string& upload = {}, int replyTimeoutMs = 3000) {
        Result r;
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
        // functions returning void.
        EXPECT_EQ(Port().substr(0, 3), "200");
        r.first = Cmd(command);
        // A refusal such as 550 or 425 means no data connection will come, so the result keeps
        // empty data and last, with dialled false.
        if (r.first.rfind("150", 0) != 0) return r;
        pollfd p{listenFd_, POLLIN, 0};
        // Waits up to 3 s for the server to dial; if it never does, the final reply is still read
        // below.
        if (poll(&p, 1, 3000) == 1) {
            int fd = accept(listenFd_, nullptr, nullptr);
            r.dialled = fd >= 0;
            // An upload is written in one call, and the close below marks its end, because the
            // server reads the data connection until the peer closes it. A download reads until
            // the server closes.
            if (!upload.empty()) {
                [[maybe_unused]] ssize_t w = write(fd, upload.data(), upload.size());
            } else {
                char b[8192];
                for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;) r.data.append(b, size_t(n));
            }
            close(fd);
        }
        // The reply is read only after the data connection is closed, so the 226 follows the
        // transfer. A short replyTimeoutMs lets a held transfer return "" quickly.
        r.last = ReadReply(replyTimeoutMs);
        return r;
    }
    // An empty args string sends a bare LIST, which hides dot names; the default "-al" includes
    // them.
    std::string List(const std::string& args = "-al") { return Transfer(args.empty() ? "LIST" : "LIST " + args).data; }
    std::string Retr(const std::string& name) { return Transfer("RETR " + name).data; }
    // Returns the final reply, which is the only informative part of an upload's result.
    std::string Stor(const std::string& name, const std::string& bytes) { return Transfer("STOR " + name, bytes).last; }

private:
    void CloseListener() {
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = -1;
    }
    std::string address_;
    RawLink link_;
    int listenFd_ = -1;
};

// Names listed, in order.
std::vector<std::string> Names(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        // getline splits at LF, so each "\r\n" listing line keeps a CR that must be dropped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // In the fixed listing layout the name starts at column 58: ten mode characters, link
        // count, owner and group, the size right-aligned in a 13-character field, then month, day,
        // time and one space. Lines too short to hold a name are skipped.
        if (line.size() > 58) names.push_back(line.substr(58));
    }
    return names;
}

// Matches a whole name exactly, so ".event_log.txt" and "event_log.txt" are told apart.
bool Listed(const std::string& listing, const std::string& name) {
    auto n = Names(listing);
    return std::find(n.begin(), n.end(), name) != n.end();
}

class FileServer : public ::testing::Test {
protected:
    // n picks a distinct TestAddress for each test. On return the client is connected and logged
    // in; a failing ASSERT only leaves this helper, not the test body.
    void Start(int n) {
        SimulatorOptions o;
        o.address = TestAddress(n);
        o.ftp = true;
        o.ftpPort = kPort;
        sim_ = std::make_unique<Simulator>(o);
        sim_->Start();
        client_ = std::make_unique<FtpRawClient>(o.address);
        ASSERT_TRUE(client_->Connect());
        ASSERT_TRUE(client_->Login());
    }
    // A request file as the tool writes it.
    void Request(const std::string& text) { EXPECT_EQ(client_->Stor(".command", text), "226 Transfer complete."); }
    // Returns each event whose name starts with prefix, as "name detail", or just the name when
    // there is no detail.
    std::vector<std::string> EventNames(std::string_view prefix = "FTP_") {
        std::vector<std::string> out;
        for (const auto& e : sim_->Controller().Events())
            if (e.name.rfind(prefix, 0) == 0) out.push_back(e.name + (e.detail.empty() ? "" : " " + e.detail));
        return out;
    }
    std::unique_ptr<Simulator> sim_;
    std::unique_ptr<FtpRawClient> client_;
};

// Builds its own Simulator instead of calling Start, because Start logs in and consumes the
// greeting this test checks.
TEST_F(FileServer, AnswersTheCommandSubsetAsAUnixServerDoes) {
    SimulatorOptions o;
    o.address = TestAddress(40);
    o.ftp = true;
    o.ftpPort = kPort;
    Simulator sim(o);
    sim.Start();
    FtpRawClient c(o.address);
    ASSERT_TRUE(c.Link().ConnectTcp(o.address, kPort));
    EXPECT_EQ(c.ReadReply().substr(0, 4), "220 ");
    sim.SetFile("old.txt", "old");
    sim.SetFile("new.txt", "new");

    // The steps run in order on one connection. Each reply is checked as a prefix, and a null
    // reply marks an empty line that must get no answer. The 530 after "USER someone" shows the
    // password belongs to ftpuser only. The refused PORT leaves nothing to dial, so the next LIST
    // gets 425. The RNFR/RNTO pair moves old.txt over new.txt.
    struct Step {
        const char* command;
        const char* reply;  // expected start of the reply
    } steps[] = {
        {"PWD", "530 "},                  // nothing before the login
        {"LIST", "530 "},
        {"USER ftpuser", "331 "},
        {"PASS wrong", "530 Login incorrect."},
        {"PWD", "530 "},
        {"USER someone", "331 "},
        {"PASS 5093Brenta", "530 "},      // the password of another account
        {"USER ftpuser", "331 "},
        {"PASS 5093Brenta", "230 "},
        {"PWD", "257 \"/\""},
        {"CWD /", "250 "},
        {"TYPE I", "200 "},
        {"TYPE A", "200 "},
        {"PASV", "502 "},
        {"EPSV", "502 "},
        {"PORT 10,0,0,1,8,9", "500 "},   // never dialled beyond loopback
        {"LIST", "425 Use PORT"},        // ... and nothing kept to dial
        {"EPRT |2|::1|2000|", "522 "},
        {"EPRT |1|192.168.0.1|2000|", "500 "},
        {"EPRT |1|127.0.7.40|2000|", "200 "},
        {"SIZE old.txt", "213 3"},
        {"SIZE missing.txt", "550 "},
        {"RNTO new.txt", "503 "},
        {"RNFR missing.txt", "550 "},
        {"RNFR old.txt", "350 "},
        {"RNTO new.txt", "250 "},
        {"SIZE old.txt", "550 "},
        {"MKD x", "502 "},
        {"", nullptr},                    // an empty line is ignored
        {"QUIT", "221 "},
    };
    for (const Step& s : steps) {
        if (!s.reply) {
            c.Link().Send("\r\n");
            // Quiet(200) holds when nothing arrives within 200 ms.
            EXPECT_TRUE(c.Link().Quiet(200)) << "empty line";
            continue;
        }
        EXPECT_EQ(c.Cmd(s.command).rfind(s.reply, 0), 0u) << s.command;
    }
    // new.txt now holds old.txt's three bytes; its own content was overwritten.
    EXPECT_EQ(sim.File("new.txt"), "old");  // the rename replaced the target
    // After sending QUIT's 221, the server closes the control connection.
    EXPECT_TRUE(c.Link().ClosedByPeer());
}

TEST_F(FileServer, ListsFilesSortedWithTheSizeBeforeTheNameAndHidesDotNamesUnlessAsked) {
    Start(41);
    tm t{};
    // tm_mon counts from zero, so 11 is the twelfth month. timegm reads the fields as UTC, and the
    // expected lines below show the same month, day, hour and minute.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 12;
    t.tm_hour = 16;
    t.tm_min = 6;
    sim_->FileStore().SetFile("event_log.txt", std::string(3000, 'e'), timegm(&t));
    sim_->FileStore().SetFile(".command", "get event log", timegm(&t));
    sim_->FileStore().SetFile("a.bin", "xy", timegm(&t));

    auto plain = client_->Transfer("LIST");
    EXPECT_TRUE(plain.dialled);
    EXPECT_EQ(plain.first.substr(0, 4), "150 ");
    EXPECT_EQ(plain.last.substr(0, 4), "226 ");
    // Entries are sorted by name, so the 2-byte a.bin comes before event_log.txt, each with its
    // size right-aligned before the time and name. .command is hidden because a plain LIST carries
    // no -a.
    EXPECT_EQ(plain.data,
              "-rw-r--r--   1 ftpuser  ftpuser            2 Dec 12 16:06 a.bin\r\n"
              "-rw-r--r--   1 ftpuser  ftpuser         3000 Dec 12 16:06 event_log.txt\r\n");
    for (const char* args : {"-l", ""}) EXPECT_EQ(client_->List(args), plain.data) << args;
    // With -a the dot name comes first, since '.' sorts before any letter.
    for (const char* args : {"-a", "-al"})
        EXPECT_EQ(Names(client_->List(args)), (std::vector<std::string>{".command", "a.bin", "event_log.txt"})) << args;

    EXPECT_EQ(client_->Retr("event_log.txt"), std::string(3000, 'e'));
    // A missing file is refused with 550 before any data connection is made, so Transfer never
    // accepts one.
    auto missing = client_->Transfer("RETR nothing.txt");
    EXPECT_EQ(missing.first, "550 nothing.txt: No such file or directory.");
    EXPECT_FALSE(missing.dialled);
    // Each transfer takes a fresh PORT.
    EXPECT_EQ(client_->Cmd("LIST").substr(0, 4), "425 ");
}

TEST_F(FileServer, RequestFileStartsProductionThatAdvancesWithPolls) {
    Start(42);
    Request("get event log");
    // File returns an empty optional once the store has taken the request file up.
    EXPECT_FALSE(sim_->File(".command"));  // taken up and deleted before the 226
    std::string listing = client_->List();
    // The mark is the produced name with a leading dot. It shows only in -al listings, since a
    // bare LIST hides it like any dot name.
    ASSERT_TRUE(Listed(listing, ".event_log.txt")) << listing;
    EXPECT_FALSE(Listed(client_->List(""), ".event_log.txt"));

    // The mark changes on each of its first reads, then the file is there.
    std::string first = client_->Retr(".event_log.txt");
    // With default options the mark survives its first read, and its content changes between the
    // first two reads. After the second read it is gone, and event_log.txt holds the product.
    EXPECT_TRUE(Listed(client_->List(), ".event_log.txt"));
    std::string second = client_->Retr(".event_log.txt");
    EXPECT_NE(first, second);
    listing = client_->List();
    EXPECT_FALSE(Listed(listing, ".event_log.txt")) << listing;
    auto log = sim_->File("event_log.txt");
    ASSERT_TRUE(log && log->size() >= 2);
    // The listing shows the produced file's size followed by a space, as the fixed layout
    // requires.
    EXPECT_NE(listing.find(std::to_string(log->size()) + " "), std::string::npos);
    EXPECT_EQ(client_->Retr("event_log.txt"), *log);
    // FTP_STORED's detail is the name and the byte count; "get event log" is 13 bytes.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"FTP_LOGIN ftpuser", "FTP_STORED .command 13",
                                                      "FTP_REQUEST get event log",
                                                      "FTP_PRODUCED event_log.txt " + std::to_string(log->size())}));

    // "clear directory" leaves only dot names; other texts change nothing.
    sim_->SetFile("update.img", "img");
    Request("hello");
    // "hello" starts nothing: the bare listing still shows only event_log.txt and update.img.
    EXPECT_EQ(Names(client_->List("")).size(), 2u);
    Request("clear directory");
    // Clearing removes every name without a leading dot, so a bare LIST returns nothing.
    EXPECT_EQ(client_->List(""), "");
    EXPECT_EQ(sim_->Controller().CountEvents("FTP_CLEARED"), 1u);
}

TEST_F(FileServer, ProductionOptionsChangeOnlyWhatTheyName) {
    Start(43);
    sim_->SetProduct("audit log", "AUDIT-CONTENT");
    struct Case {
        const char* name;
        ProductionOptions options;
        int polls;            // LIST -al, then RETR of the mark when listed
        bool markAtEnd;       // the mark still listed after the polls
        const char* fileAtEnd;  // the produced file after the polls (nullptr: none)
    };
    // Builds a ProductionOptions from the defaults with only the fields f sets, so each case
    // differs from "default" in just what it names.
    auto opt = [](auto f) {
        ProductionOptions o;
        f(o);
        return o;
    };
    // By default, two polls read the mark and the third finds the file. Mark-after 3 hides the
    // mark for three listings, so four polls still end with the mark listed, while seven finish.
    // One changing read finishes after one poll. producedBytes keeps that many leading bytes of
    // the product. keepMark leaves the mark listed beside the finished file.
    const Case cases[] = {
        {"default", {}, 3, false, "AUDIT-CONTENT"},
        {"mark after 3 listings", opt([](auto& o) { o.markAfterListings = 3; }), 4, true, nullptr},
        {"mark after 3 listings, later done", opt([](auto& o) { o.markAfterListings = 3; }), 7, false, "AUDIT-CONTENT"},
        {"one changing read", opt([](auto& o) { o.changingReads = 1; }), 1, false, "AUDIT-CONTENT"},
        {"never start", opt([](auto& o) { o.neverStart = true; }), 6, false, nullptr},
        {"never finish", opt([](auto& o) { o.neverFinish = true; }), 8, true, nullptr},
        {"0 bytes", opt([](auto& o) { o.producedBytes = 0; }), 3, false, ""},
        {"1 byte", opt([](auto& o) { o.producedBytes = 1; }), 3, false, "A"},
        {"keep the mark", opt([](auto& o) { o.keepMark = true; }), 4, true, "AUDIT-CONTENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Options are set before the request, so each request runs under its case's options.
        sim_->FileStore().SetProductionOptions("audit log", c.options);
        Request("get audit log");
        std::vector<std::string> marks;
        bool marked = false;
        for (int i = 0; i < c.polls; ++i) {
            marked = Listed(client_->List(), ".audit_log.txt");
            if (marked) marks.push_back(client_->Retr(".audit_log.txt"));
        }
        marked = Listed(client_->List(), ".audit_log.txt");
        EXPECT_EQ(marked, c.markAtEnd);
        // A null fileAtEnd expects no file at all, which differs from the empty file of the "0
        // bytes" case.
        EXPECT_EQ(sim_->File("audit_log.txt"), c.fileAtEnd ? std::optional<std::string>(c.fileAtEnd) : std::nullopt);
        // Changing reads differ from each other; with the mark kept it then stays put.
        if (c.options.neverFinish) {
            // With neverFinish, every read differs from the one before it.
            for (size_t i = 1; i < marks.size(); ++i) EXPECT_NE(marks[i], marks[i - 1]);
        }
        // With keepMark the first two reads differ, and later reads return the same bytes.
        if (c.options.keepMark && marks.size() >= 2) {
            EXPECT_NE(marks[0], marks[1]);
            EXPECT_EQ(client_->Retr(".audit_log.txt"), client_->Retr(".audit_log.txt"));
        }
        // Clearing spares dot names, so the mark is removed by hand to leave the next case no
        // leftover mark or product.
        Request("clear directory");
        sim_->FileStore().RemoveFile(".audit_log.txt");
    }

    // A directory that ignores clearing.
    sim_->FileStore().SetIgnoreClear(true);
    sim_->SetFile("x.txt", "x");
    Request("clear directory");
    // With ignore-clear set, the request is taken up but x.txt survives.
    EXPECT_TRUE(sim_->File("x.txt"));
}

TEST_F(FileServer, InjectedFaults) {
    Start(44);
    sim_->SetFile("event_log.txt", "log!");
    SimFileStore& files = sim_->FileStore();

    // The two 550s followed by a successful RETR show that this fault answers two matching
    // commands and then lapses.
    files.AddFault(Fault::Refuse(550, "RETR *", -1, 2));
    EXPECT_EQ(client_->Transfer("RETR event_log.txt").first.substr(0, 4), "550 ");
    EXPECT_EQ(client_->Transfer("RETR event_log.txt").first.substr(0, 4), "550 ");
    EXPECT_EQ(client_->Retr("event_log.txt"), "log!");

    files.AddFault(Fault::Make(FaultKind::NoData, "LIST*"));
    // NoData only affects a transfer matching its pattern; other commands are answered as usual.
    EXPECT_EQ(client_->Cmd("PWD").substr(0, 4), "257 ");  // NoData waits for a transfer
    auto noData = client_->Transfer("LIST -al");
    // The transfer is refused with 425, and the server never dials the listener.
    EXPECT_EQ(noData.first.substr(0, 4), "425 ");
    EXPECT_FALSE(noData.dialled);

    files.AddFault(Fault::Make(FaultKind::Silence, "SIZE *"));
    client_->Link().Send("SIZE event_log.txt\r\n");
    // Silence swallows this reply, but the connection stays usable, as the LIST below shows.
    EXPECT_TRUE(client_->Link().Quiet(300));

    files.AddFault(Fault::Make(FaultKind::Drop, "LIST -al"));
    // The Drop pattern is the exact text "LIST -al", so a bare LIST is served and only the
    // matching command closes the connection.
    EXPECT_EQ(Names(client_->List("")), std::vector<std::string>{"event_log.txt"});  // only "LIST -al" drops
    EXPECT_EQ(client_->Port().substr(0, 4), "200 ");
    client_->Link().Send("LIST -al\r\n");
    EXPECT_TRUE(client_->Link().ClosedByPeer());
    // Five faults fired: two refused RETRs, one NoData LIST, one silenced SIZE and one drop.
    EXPECT_EQ(sim_->Controller().CountEvents("FAULT"), 5u);

    // A login refused by a fault; the server goes on serving new connections.
    files.AddFault(Fault::Refuse(530, "PASS *"));
    // A new connection is needed because the drop closed the first one.
    FtpRawClient again(sim_->Address());
    ASSERT_TRUE(again.Connect());
    EXPECT_FALSE(again.Login());
    // The second Login passes, so this refusal fired once.
    EXPECT_TRUE(again.Login());

    // Hold: every byte moves, then no final reply, whatever the client says,
    // until it closes the connection.
    files.AddFault(Fault::Make(FaultKind::Hold, "RETR *"));
    files.AddFault(Fault::Make(FaultKind::Hold, "STOR *"));
    // A 300 ms wait is enough to show that no final reply follows the full data.
    auto held = again.Transfer("RETR event_log.txt", {}, 300);
    EXPECT_EQ(held.data, "log!");
    EXPECT_EQ(held.last, "");
    again.Link().Send("QUIT\r\n");
    // Under Hold, even QUIT gets no answer.
    EXPECT_TRUE(again.Link().Quiet(300));
    // A separate connection lets the STOR hold be checked on its own.
    FtpRawClient third(sim_->Address());
    ASSERT_TRUE(third.Connect());
    ASSERT_TRUE(third.Login());
    auto stored = third.Transfer("STOR up.txt", "upload", 300);
    EXPECT_EQ(stored.last, "");
    // The held upload is still stored in full.
    EXPECT_EQ(sim_->File("up.txt"), "upload");

    // A server that accepts and never greets.
    files.SetNoGreeting(true);
    FtpRawClient ungreeted(sim_->Address());
    // Connects without calling Connect, which would wait for a greeting.
    EXPECT_TRUE(ungreeted.Link().ConnectTcp(sim_->Address(), kPort));
    EXPECT_TRUE(ungreeted.Link().Quiet(300));
    ungreeted.Link().Send("USER ftpuser\r\n");
    EXPECT_TRUE(ungreeted.Link().Quiet(300));
}

TEST_F(FileServer, UploadsTakenUpFollowTheCommandLinkInOneEventOrder) {
    Start(45);
    RawLink command;
    // A command-link connection to the same simulator, so its events share one order with the file
    // server's.
    ASSERT_TRUE(command.ConnectTcp(sim_->Address()));
    command.Send(TerminalFrame(1, "DC1"));
    // DC1 is acknowledged before any upload, so it leads the event list.
    EXPECT_EQ(command.ReadTerminal(), "*01OK\r\n");

    std::string db(2800, '\0');
    // Since 7 and 256 share no factor, i * 7 runs through every byte value, NUL included, so the
    // upload checks that bytes pass through unaltered.
    for (size_t i = 0; i < db.size(); ++i) db[i] = char(i * 7);
    EXPECT_EQ(client_->Stor("newtrans.tw4lang.tmp", db), "226 Transfer complete.");
    EXPECT_EQ(client_->Cmd("RNFR newtrans.tw4lang.tmp").substr(0, 4), "350 ");
    // This rename logs FTP_RENAMED, then FTP_TAKEN with the name and 2800 bytes; the similar
    // rename of notes.tmp below logs no FTP_TAKEN.
    EXPECT_EQ(client_->Cmd("RNTO newtrans.tw4lang").substr(0, 4), "250 ");
    // A rename that is not an upload's last step is only a rename.
    EXPECT_EQ(client_->Stor("notes.tmp", "n"), "226 Transfer complete.");
    client_->Cmd("RNFR notes.tmp");
    client_->Cmd("RNTO notes");

    std::vector<std::string> events;
    // FTP_LOGIN is left out, so the list shows only the command link's event and the upload
    // events.
    for (const auto& e : sim_->Controller().Events())
        if (e.name != "FTP_LOGIN") events.push_back(e.name + (e.detail.empty() ? "" : " " + e.detail));
    EXPECT_EQ(events, (std::vector<std::string>{"DC1", "FTP_STORED newtrans.tw4lang.tmp 2800",
                                                "FTP_RENAMED newtrans.tw4lang.tmp newtrans.tw4lang",
                                                "FTP_TAKEN newtrans.tw4lang 2800", "FTP_STORED notes.tmp 1",
                                                "FTP_RENAMED notes.tmp notes"}));

    // The controller produces what it took up.
    sim_->FileStore().SetProductionOptions("translation", ProductionOptions{.changingReads = 0});
    // With changingReads 0, one read of the mark is enough. The produced translation_file.txt
    // holds the 2800 bytes taken up earlier.
    Request("get translation");
    EXPECT_TRUE(Listed(client_->List(), ".translation_file.txt"));
    client_->Retr(".translation_file.txt");
    EXPECT_EQ(client_->Retr("translation_file.txt"), db);

    // The transcript holds both links; the file server's lines as sent.
    bool sawStor = false;
    // The transcript keeps the command line as received on the FTP link, CR LF included.
    for (const auto& e : sim_->Controller().Transcript())
        sawStor |= e.link == LinkKind::Ftp && e.dir == Direction::In && e.bytes == "STOR newtrans.tw4lang.tmp\r\n";
    EXPECT_TRUE(sawStor);
}

TEST_F(FileServer, ScenarioLinesSeedFilesProductsOptionsAndFaults) {
    Start(46);
    // The ftp-file line's escapes must give "line\r\nA". refuse 451 count=1 answers one SIZE.
    // reads=0 mark-after=1 keeps the mark out of the first listing and finishes after one read.
    std::istringstream in(
        "ftp-file a.txt : line\\r\\n\\x41\n"
        "ftp-product event log : EVENTS\n"
        "ftp-option event log : reads=0 mark-after=1\n"
        "ftp-fault refuse 451 count=1 : SIZE *\n"
        "ftp-fault hold : RETR nothing.txt\n"
        "ftp-ignore-clear\n");
    ApplyScenario(sim_->Controller(), in, &sim_->FileStore());
    EXPECT_EQ(sim_->File("a.txt"), "line\r\nA");
    EXPECT_EQ(client_->Cmd("SIZE a.txt").substr(0, 4), "451 ");
    Request("get event log");
    // Because of mark-after=1, the first listing after the request lacks the mark and the second
    // shows it.
    EXPECT_FALSE(Listed(client_->List(), ".event_log.txt"));
    EXPECT_TRUE(Listed(client_->List(), ".event_log.txt"));
    client_->Retr(".event_log.txt");
    EXPECT_EQ(sim_->File("event_log.txt"), "EVENTS");
    Request("clear directory");
    // ftp-ignore-clear keeps a.txt through the clearing request.
    EXPECT_TRUE(sim_->File("a.txt"));
    std::istringstream silent("ftp-no-greeting\n");
    ApplyScenario(sim_->Controller(), silent, &sim_->FileStore());
    EXPECT_TRUE(sim_->FileStore().NoGreeting());

    // Each line is rejected with SimError: an unknown fault kind, an unrecognised option, and an
    // ftp-file line with no content part.
    for (const char* bad : {"ftp-fault badcheck : *", "ftp-option x : sometimes", "ftp-file a.txt"}) {
        std::istringstream b(bad);
        EXPECT_THROW(ApplyScenario(sim_->Controller(), b, &sim_->FileStore()), SimError) << bad;
    }
}

TEST(TarnsimFileServer, ServesAFolderAndWritesUploadsBackOnSigterm) {
    // The pid in the folder name keeps concurrent runs apart.
    std::string dir = ::testing::TempDir() + "/tarnsim-ftp-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/event_log.txt") << "seeded";

    std::string address = TestAddress(47);
    // The store and transcript files sit beside the folder and are removed at the end.
    TarnsimProcess tarnsim({"--bind", address, "--ftp-port", "2121", "--ftp-root", dir, "--store", dir + ".store",
                            "--transcript", dir + ".transcript"});
    ASSERT_TRUE(tarnsim.Started());
    // tarnsim first prints the command port, 7734 here, and then the FTP port.
    EXPECT_EQ(tarnsim.ReadLine(), "listening " + address + ":7734");
    EXPECT_EQ(tarnsim.ReadLine(), "ftp " + address + ":2121");

    {
        // Scoped so the client closes its connection before tarnsim is terminated.
        FtpRawClient c(address);
        ASSERT_TRUE(c.Connect());
        ASSERT_TRUE(c.Login());
        EXPECT_EQ(Names(c.List("")), std::vector<std::string>{"event_log.txt"});
        EXPECT_EQ(c.Stor("newddb.tw4ddb", "DRIVERS"), "226 Transfer complete.");
    }
    // Uploads reach the folder on termination, so the file is checked only after exit status 0.
    EXPECT_EQ(tarnsim.Terminate(), 0);
    std::ifstream up(dir + "/newddb.tw4ddb");
    std::stringstream ss;
    ss << up.rdbuf();
    EXPECT_EQ(ss.str(), "DRIVERS");
    std::ifstream transcript(dir + ".transcript");
    std::stringstream ts;
    ts << transcript.rdbuf();
    // The transcript escapes CR LF as \x0D\x0A, and ftp#1 names the first FTP connection.
    EXPECT_NE(ts.str().find("ftp#1 in @-- line - STOR newddb.tw4ddb\\x0D\\x0A"), std::string::npos) << ts.str();
    EXPECT_NE(ts.str().find(" FTP_STORED newddb.tw4ddb 7\n"), std::string::npos);
    for (const char* f : {"/event_log.txt", "/newddb.tw4ddb"}) unlink((dir + f).c_str());
    unlink((dir + ".store").c_str());
    unlink((dir + ".transcript").c_str());
    rmdir(dir.c_str());
}

}  // namespace
