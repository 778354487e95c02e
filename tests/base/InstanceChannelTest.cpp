// The channel through which a later start hands its file to the program
// already running, over a Unix-domain socket in a private folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <filesystem>
#include <future>
#include <thread>

#include "Sandbox.h"
#include "base/InstanceChannel.h"

using namespace ferrolyn;

namespace {

// Polls the server until a file arrives or a generous time has passed.
std::vector<std::string> PollUntilFile(InstanceServer& server) {
    for (int i = 0; i < 1000; ++i) {
        std::vector<std::string> files = server.Poll();
        if (!files.empty()) return files;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

int ConnectRaw(const std::string& socketPath) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(InstanceChannel, OnlyABareLoadIsHandedOverAndScriptsServeNothing) {
    struct Case {
        CommandLineOptions options;
        bool handsOff;
        bool serves;
    };
    auto with = [](auto change) {
        CommandLineOptions o;
        o.loadPath = "site.TW4";
        change(o);
        return o;
    };
    const Case cases[] = {
        {with([](CommandLineOptions&) {}), true, true},
        {with([](CommandLineOptions& o) { o.loadPath.clear(); }), false, true},
        {with([](CommandLineOptions& o) { o.silent = true; }), false, false},
        {with([](CommandLineOptions& o) { o.close = true; }), false, false},
        {with([](CommandLineOptions& o) { o.savePath = "b.TW4"; }), false, true},
        {with([](CommandLineOptions& o) { o.connect = true; }), false, true},
        {with([](CommandLineOptions& o) { o.ipText = "10.0.0.5"; }), false, true},
        {with([](CommandLineOptions& o) { o.playArgument = "m.mac"; }), false, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(IsHandOffCommandLine(cases[i].options), cases[i].handsOff);
        EXPECT_EQ(ServesHandOffs(cases[i].options), cases[i].serves);
    }
}

TEST(InstanceChannel, RequestsCarryOnlyWholeAbsolutePaths) {
    EXPECT_EQ(HandOffRequest("/plant/site A.TW4"), "load /plant/site A.TW4\n");
    for (const char* bad : {"", "site.TW4", "/a\nb.TW4"}) EXPECT_FALSE(HandOffRequest(bad).has_value()) << bad;
    EXPECT_FALSE(HandOffRequest("/" + std::string(5000, 'a')).has_value());

    EXPECT_EQ(ParseHandOffRequest("load /plant/site.TW4\n"), "/plant/site.TW4");
    for (const char* bad : {"load /x", "load relative.TW4\n", "open /x.TW4\n", "load \n", "\n"})
        EXPECT_FALSE(ParseHandOffRequest(bad).has_value()) << bad;
}

TEST(InstanceChannel, TheStartupNotificationTravelsOnlyAsOneWordOfPrintableBytes) {
    EXPECT_EQ(StartupIdLine("desk-123-host-ferrolyn-0_TIME4711"), "startup desk-123-host-ferrolyn-0_TIME4711\n");
    for (const std::string& bad : {std::string(), std::string("a b"), std::string("a\nload /etc/passwd"),
                                  std::string("a\x01"), std::string("\xc3\xa9"), std::string(257, 'a')})
        EXPECT_FALSE(StartupIdLine(bad).has_value()) << bad;
}

// The file arrives with the desktop's start-up notification of the start
// that handed it over: the program that shows the file completes it.
TEST(InstanceChannel, TheStartupNotificationIsHandedOverWithTheFile) {
    test::Sandbox sandbox("instance");
    SystemClock clock;
    InstanceServer first(clock);
    ASSERT_TRUE(first.Listen(sandbox.root));
    for (const std::string& id : {std::string("desk-1-host-ferrolyn-0_TIME4711"), std::string()}) {
        SCOPED_TRACE(id);
        auto handed = std::async(std::launch::async,
                                 [&] { return HandOffToRunningInstance(sandbox.root, "/x/a.TW4", 20000, id); });
        std::vector<InstanceServer::Handed> got;
        for (int i = 0; i < 1000 && got.empty(); ++i) {
            got = first.PollHanded();
            if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(handed.get());
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].file, "/x/a.TW4");
        EXPECT_EQ(got[0].startupId, id);
    }
}

// A program of an earlier version knows no id line and drops the request
// at once: the file goes again without it.
TEST(InstanceChannel, AnEarlierProgramGetsTheFileWithoutTheId) {
    test::Sandbox sandbox("instance");
    const std::string path = sandbox.root + "/ferrolyn.socket";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    auto earlier = std::async(std::launch::async, [listener] {
        std::vector<std::string> lines;
        for (int request = 0; request < 2; ++request) {
            const int fd = ::accept(listener, nullptr, nullptr);
            std::string line;
            char c = 0;
            while (line.size() < 5000 && ::recv(fd, &c, 1, 0) == 1 && c != '\n') line += c;
            lines.push_back(line);
            if (line.rfind("load ", 0) == 0) {
                EXPECT_EQ(::send(fd, "ok\n", 3, MSG_NOSIGNAL), 3);
                ::close(fd);
                break;
            }
            ::close(fd);
        }
        return lines;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(HandOffToRunningInstance(sandbox.root, "/x/a.TW4", 20000, "desk-1_TIME5"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(earlier.get(), (std::vector<std::string>{"startup desk-1_TIME5", "load /x/a.TW4"}));
    ::close(listener);
}

// A hand-over that can never succeed ends at once, whatever the bound: the
// start then runs on its own and opens the file itself.
TEST(InstanceChannel, AHandOverThatCannotSucceedIsNotWaitedFor) {
    // The program that serves is stopped (^Z, a debugger): it answers
    // nothing until someone continues it.
    {
        test::Sandbox sandbox("instance");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t serving = ::fork();
        ASSERT_GE(serving, 0);
        if (serving == 0) {
            SystemClock clock;
            InstanceServer server(clock);
            const char ok = server.Listen(sandbox.root) ? 'y' : 'n';
            if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(ok, 'y');
        ::kill(serving, SIGSTOP);
        int status = 0;
        ASSERT_EQ(::waitpid(serving, &status, WUNTRACED), serving);
        ASSERT_TRUE(WIFSTOPPED(status));
        SystemClock clock;
        InstanceServer later(clock);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(HandOffOrClaim(later, sandbox.root, "/plant/a.TW4", 20000));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        EXPECT_FALSE(later.Claimed());
        ::kill(serving, SIGKILL);
        ::waitpid(serving, &status, 0);
    }
}

TEST(InstanceChannel, ALaterStartHandsItsFileToTheFirst) {
    test::Sandbox sandbox("instance");
    SystemClock clock;
    InstanceServer first(clock);
    ASSERT_TRUE(first.Listen(sandbox.root));
    // The lock makes the first the only server of the folder.
    InstanceServer second(clock);
    EXPECT_FALSE(second.Listen(sandbox.root));

    // A relative name is made absolute where the later start runs: the
    // first program's working folder is another.
    auto handed = std::async(std::launch::async,
                             [&] { return HandOffToRunningInstance(sandbox.root, "site.TW4", 20000); });
    const std::vector<std::string> files = PollUntilFile(first);
    EXPECT_TRUE(handed.get());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], sandbox.root + "/work/site.TW4");

    // ".." after a link leaves the link's target, as the kernel reads it:
    // the first program opens the file a start on its own would.
    std::filesystem::create_directories(sandbox.root + "/work/deep/inner");
    ASSERT_EQ(::symlink("deep/inner", (sandbox.root + "/work/link").c_str()), 0);
    auto linked = std::async(std::launch::async,
                             [&] { return HandOffToRunningInstance(sandbox.root, "link/../site.TW4", 20000); });
    const std::vector<std::string> through = PollUntilFile(first);
    EXPECT_TRUE(linked.get());
    ASSERT_EQ(through.size(), 1u);
    EXPECT_EQ(through[0], sandbox.root + "/work/deep/site.TW4");
}

// Files opened together start programs together: the first to claim the
// channel serves once its window is up, and the others, finding it claimed
// but not yet listening, wait for it rather than start programs of their own.
TEST(InstanceChannel, StartsAtOnceEndInTheOneThatClaimedFirst) {
    test::Sandbox sandbox("instance");
    SystemClock clock;
    InstanceServer first(clock);
    EXPECT_FALSE(HandOffOrClaim(first, sandbox.root, "/plant/a.TW4", 5000));
    ASSERT_TRUE(first.Claimed());
    EXPECT_FALSE(first.Listening());

    std::vector<std::future<bool>> others;
    std::vector<std::unique_ptr<InstanceServer>> servers;
    for (const char* file : {"/plant/b.TW4", "/plant/c.TW4", "/plant/d.TW4"}) {
        servers.push_back(std::make_unique<InstanceServer>(clock));
        InstanceServer& own = *servers.back();
        others.push_back(std::async(std::launch::async,
                                    [&own, &sandbox, file] { return HandOffOrClaim(own, sandbox.root, file, 20000); }));
    }
    // The first is still building its window.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(first.Listen());
    std::vector<std::string> files;
    for (int i = 0; i < 1000 && files.size() < 3; ++i) {
        for (std::string& file : first.Poll()) files.push_back(file);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& handed : others) EXPECT_TRUE(handed.get());
    for (auto& server : servers) EXPECT_FALSE(server->Claimed());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"/plant/b.TW4", "/plant/c.TW4", "/plant/d.TW4"}));
}

TEST(InstanceChannel, AClaimThatNeverListensIsWaitedForWithinTheBound) {
    test::Sandbox sandbox("instance");
    SystemClock clock;
    InstanceServer hung(clock);
    ASSERT_TRUE(hung.Claim(sandbox.root));
    InstanceServer later(clock);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(HandOffOrClaim(later, sandbox.root, "/plant/a.TW4", 400));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(later.Claimed());
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::seconds(5));

    // A name with a line break can never travel: not waited for at all.
    const auto newline = std::chrono::steady_clock::now();
    EXPECT_FALSE(HandOffOrClaim(later, sandbox.root, "/plant/a\nb.TW4", 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - newline, std::chrono::seconds(3));
    EXPECT_FALSE(later.Claimed());

    // A folder that cannot serve is not waited for at all.
    test::Sandbox open("instance");
    ::chmod(open.root.c_str(), 0755);
    InstanceServer exposed(clock);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_FALSE(HandOffOrClaim(exposed, open.root, "/plant/a.TW4", 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(5));
    EXPECT_FALSE(exposed.Claimed());
}

TEST(InstanceChannel, WithoutAServerTheStartRunsOnItsOwn) {
    test::Sandbox sandbox("instance");
    EXPECT_FALSE(HandOffToRunningInstance(sandbox.root, "/x/site.TW4", 2000));

    // A socket file left by a program that crashed answers nothing; the
    // next program to start serves in its place.
    {
        const std::string path = sandbox.root + "/ferrolyn.socket";
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(HandOffToRunningInstance(sandbox.root, "/x/site.TW4", 2000));
    SystemClock clock;
    InstanceServer server(clock);
    EXPECT_TRUE(server.Listen(sandbox.root));

    // A folder others may enter is not used.
    test::Sandbox open("instance");
    ::chmod(open.root.c_str(), 0755);
    InstanceServer exposed(clock);
    EXPECT_FALSE(exposed.Listen(open.root));
}

TEST(InstanceChannel, BadOrStalledRequestsAreDroppedWithoutAFile) {
    test::Sandbox sandbox("instance");
    FakeClock clock;
    InstanceServer server(clock);
    ASSERT_TRUE(server.Listen(sandbox.root));
    const std::string socketPath = sandbox.root + "/ferrolyn.socket";

    auto reply = [](int fd) {
        char buffer[16] = {};
        const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, MSG_DONTWAIT);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    };

    const int malformed = ConnectRaw(socketPath);
    ASSERT_GE(malformed, 0);
    ASSERT_GT(::send(malformed, "open /etc/passwd\n", 17, 0), 0);
    const int endless = ConnectRaw(socketPath);
    const std::string flood(9000, 'a');
    ASSERT_GT(::send(endless, flood.data(), flood.size(), 0), 0);
    const int stalled = ConnectRaw(socketPath);
    ASSERT_GT(::send(stalled, "load /x", 7, 0), 0);

    for (int i = 0; i < 20; ++i) EXPECT_TRUE(server.Poll().empty());
    EXPECT_EQ(reply(malformed), "");
    clock.Advance(60000);
    EXPECT_TRUE(server.Poll().empty());
    // The stalled client was let go: its end reads the close.
    char byte;
    EXPECT_EQ(::recv(stalled, &byte, 1, 0), 0);

    // A good request after all that is still served.
    const int good = ConnectRaw(socketPath);
    ASSERT_GT(::send(good, "load /x/site.TW4\n", 17, 0), 0);
    EXPECT_EQ(PollUntilFile(server), std::vector<std::string>{"/x/site.TW4"});
    EXPECT_EQ(reply(good), "ok\n");
    for (int fd : {malformed, endless, stalled, good}) ::close(fd);
}
