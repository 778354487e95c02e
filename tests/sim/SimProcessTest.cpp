// tarnsim as a process: start-up lines, both links, files written on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "SimTestSupport.h"

using namespace ferrolyn::sim::test;

extern char** environ;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace

TEST(Tarnsim, ServesBothLinksAndWritesItsFilesOnSigterm) {
    std::string dir = ::testing::TempDir() + "/tarnsim-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::string scenario = dir + "/scenario.txt", store = dir + "/store.txt", transcript = dir + "/transcript.txt";
    std::ofstream(scenario) << "answer 1 2\nPC CF 020 4\nfault refuse 6 address=2 : HI\n";

    std::string address = TestAddress(30);
    std::string exe = std::string(FERROLYN_BINARY_DIR) + "/tests/sim/tarnsim";
    std::vector<std::string> args = {exe, "--bind", address, "--pty", "--scenario", scenario,
                                      "--store", store, "--transcript", transcript};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);

    std::string ptyPath = ReadLine(out[0]);
    EXPECT_EQ(ptyPath.rfind("/dev/pts/", 0), 0u) << ptyPath;
    EXPECT_EQ(ReadLine(out[0]), "listening " + address + ":7734");

    RawLink tcp;
    ASSERT_TRUE(tcp.ConnectTcp(address));
    tcp.Send(TerminalFrame(1, "HI"));
    EXPECT_EQ(tcp.ReadTerminal(), "*01OK\r\n");
    tcp.Send(TerminalFrame(2, "HI"));
    EXPECT_EQ(tcp.ReadTerminal(), "*02NO06\r\n");
    tcp.Send(TerminalFrame(1, "PV CF 020"));
    EXPECT_EQ(tcp.ReadTerminal(), "*01PV CF 020 4\r\n");

    RawLink serial;
    ASSERT_TRUE(serial.OpenPty(ptyPath));
    serial.Send(MiniFrame(1, "PC CF 020 5", true));
    EXPECT_EQ(serial.ReadMini().substr(1, 4), "01OK");

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_NE(ReadFile(store).find("PC CF 020 5\n"), std::string::npos);
    std::string t = ReadFile(transcript);
    EXPECT_NE(t.find("tcp#1 in @01 terminal - *01HI\\x0D\\x0A\n"), std::string::npos) << t;
    EXPECT_NE(t.find("tcp#1 out @02 terminal - *02NO06\\x0D\\x0A\n"), std::string::npos) << t;
    EXPECT_NE(t.find("serial#1 in @01 mini check-ok \\x0201PC CF 020 5\\x03"), std::string::npos) << t;
    EXPECT_NE(t.find("EVENT"), std::string::npos);
    for (auto& f : {scenario, store, transcript}) unlink(f.c_str());
    rmdir(dir.c_str());
}
