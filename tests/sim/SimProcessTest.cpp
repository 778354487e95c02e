// tarnsim as a process: start-up lines, both links, files written on SIGTERM.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "SimTestSupport.h"

using namespace ferrolyn::sim::test;

namespace {

// Reads the whole file as text; a file that cannot be opened yields an empty string, so the find
// checks below fail instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// The scenario answers only addresses 1 and 2, stores program CF 020 as 4, and makes HI at address
// 2 refused with 6, which the *02NO06 reply below checks.
TEST(Tarnsim, ServesBothLinksAndWritesItsFilesOnSigterm) {
    std::string dir = ::testing::TempDir() + "/tarnsim-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::string scenario = dir + "/scenario.txt", store = dir + "/store.txt", transcript = dir + "/transcript.txt";
    std::ofstream(scenario) << "answer 1 2\nPC CF 020 4\nfault refuse 6 address=2 : HI\n";

    std::string address = TestAddress(30);
    TarnsimProcess tarnsim({"--bind", address, "--pty", "--scenario", scenario, "--store", store, "--transcript",
                            transcript});
    ASSERT_TRUE(tarnsim.Started());

    // The first line printed is the pseudo-terminal path, the second the listening address with
    // port 7734.
    std::string ptyPath = tarnsim.ReadLine();
    EXPECT_EQ(ptyPath.rfind("/dev/pts/", 0), 0u) << ptyPath;
    EXPECT_EQ(tarnsim.ReadLine(), "listening " + address + ":7734");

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

    // SIGTERM must end the process with status 0, and its files are read only after that.
    EXPECT_EQ(tarnsim.Terminate(), 0);

    EXPECT_NE(ReadFile(store).find("PC CF 020 5\n"), std::string::npos);
    std::string t = ReadFile(transcript);
    // The transcript writes control bytes escaped, so CR LF appears as \x0D\x0A.
    EXPECT_NE(t.find("tcp#1 in @01 terminal - *01HI\\x0D\\x0A\n"), std::string::npos) << t;
    EXPECT_NE(t.find("tcp#1 out @02 terminal - *02NO06\\x0D\\x0A\n"), std::string::npos) << t;
    EXPECT_NE(t.find("serial#1 in @01 mini check-ok \\x0201PC CF 020 5\\x03"), std::string::npos) << t;
    EXPECT_NE(t.find("EVENT"), std::string::npos);
    for (auto& f : {scenario, store, transcript}) unlink(f.c_str());
    rmdir(dir.c_str());
}
