// The developer dump tool prints ".LGX" files through the import's reader and
// fails loudly on a bad one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "DocumentTestSupport.h"
#include "LgxFixture.h"

namespace ferrolyn {
namespace {

// Runs the built ferrodump tool on files the fixture writes, through a shell pipe, and checks its
// exit status and combined output. A valid file prints its header, its entry count and its
// translated literals. One entry over the 250-byte limit makes the tool fail with the import's
// message.
struct DumpRun {
    int status;
    std::string out;
};

DumpRun Dump(const std::string& file) {
    // Redirecting stderr into the pipe puts the tool's error text into out, where the failure
    // check below looks for it.
    const std::string command = std::string(FERROLYN_BINARY_DIR) + "/tools/ferrodump '" + file + "' 2>&1";
    DumpRun run{0, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    // pclose gives the child's wait status, so zero means the tool exited with code 0.
    run.status = ::pclose(pipe);
    return run;
}

TEST(LgxDumpTest, PrintsHeaderAndTranslatedLiterals) {
    test::ScratchFolder folder;
    test::LgxFixture fixture;
    fixture.characterSet = 2;
    fixture.texts[1] = "\xc4\xe0";
    fixture.Write(folder.File("site.LGX"));
    DumpRun r = Dump(folder.File("site.LGX"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("header: version 11.25, character set 2 \"Cyrillic (1251 - Russian Windows)\""),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("entries: 4575 of 4575, 1 translated"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("literal 1 \"Press SET key\": \"Да\""), std::string::npos) << r.out;

    // A length byte of 251, one over the limit, in an otherwise valid file.
    fixture.texts[9] = std::string(251, 'x');
    fixture.Write(folder.File("long.lgx"));
    r = Dump(folder.File("long.lgx"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("One or more translations has greater than 250 characters."), std::string::npos) << r.out;
}

}  // namespace
}  // namespace ferrolyn
