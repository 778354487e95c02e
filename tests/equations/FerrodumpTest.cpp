// The developer dump tool reads the equation files through the program's own
// readers and fails loudly on a bad one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "EquationTestSupport.h"
#include "equations/EquationFile.h"

namespace ferrolyn::test {
namespace {

// Exit status and combined standard output and error of one run of the tool.
struct DumpRun {
    int status;
    std::string out;
};

DumpRun Dump(const std::filesystem::path& file) {
    // The path is single-quoted for the shell, and 2>&1 folds error output into out, so a
    // failure's message can be searched just like normal output.
    const std::string command = std::string(FERROLYN_BINARY_DIR) + "/tools/ferrodump '" + file.string() + "' 2>&1";
    DumpRun run{0, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    // pclose returns the shell's wait status, which is zero only when the tool exited with zero.
    run.status = ::pclose(pipe);
    return run;
}

void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

TEST(Ferrodump, EquationFiles) {
    // A per-process folder keeps parallel runs apart.
    const auto folder = std::filesystem::temp_directory_path() / ("ferrodump-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("FERRODUMP_TEMPLATE", TemplatePath().c_str(), 1);
    Write(folder / "pumps.tw4equ", StoreEquationSetBytes(PumpsSet()));
    // Current-layout bytes under the old extension, which the tool must report as
    // previous-generation from the name alone.
    Write(folder / "OLD.EQX", StoreEquationSetBytes(PumpsSet()));
    // The compiled controller file of the same set, so all three readers are exercised.
    Write(folder / "equation.cfg", CompileEquationSet(PumpsSet(), BuiltTemplate::Dict()).bytes);

    DumpRun r = Dump(folder / "pumps.tw4equ");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("header: id 0x7769"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("name \"Pumps\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("expression \"USERBOOL5 AND NOT TRUE \""), std::string::npos) << r.out;
    r = Dump(folder / "OLD.EQX");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("previous-generation"), std::string::npos) << r.out;
    r = Dump(folder / "equation.cfg");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("record 2: no. 3/3 enabled 1 tags 0A 19 F9 00 00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("expression \"1 IF TEMPBOOL1 \""), std::string::npos) << r.out;

    auto bad = StoreEquationSetBytes(PumpsSet());
    // Cut to 100 bytes, the file must make the tool exit non-zero and name the offset where
    // reading failed.
    bad.resize(100);
    Write(folder / "bad.tw4equ", bad);
    r = Dump(folder / "bad.tw4equ");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("at offset"), std::string::npos) << r.out;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ferrolyn::test
