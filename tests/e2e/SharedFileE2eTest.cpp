// Two technicians share one configuration file: a scripted save over the
// file that another program changed while the script ran is refused with
// status 4 and the question as its reason, and the other program's change
// stays. The same run without the other program saves as usual.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "E2eSandbox.h"

TEST(SharedFileE2e, ASilentSaveOverAnotherProgramsChangeIsRefused) {
    if (!e2e::NamespaceAllowed()) GTEST_SKIP() << e2e::kNoNamespace;
    struct Case {
        const char* what;
        const char* macro;
        int rc;
        const char* address;  // in the file afterwards
    } cases[] = {
        // 127.0.0.62, written by the other program while the macro runs.
        {"another program saved meanwhile",
         "SHELL sqlite3 shared.TW4 \"UPDATE doc_config SET value='2130706494' WHERE key='IPAddress'\"\r\n", 4,
         "2130706494"},
        // 127.0.55.10, the script's own address.
        {"nobody else wrote", "SHELL true\r\n", 0, "2130720522"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Sandbox box;
        std::filesystem::copy_file(box.root / "work" / "DefaultTW4.dat", box.root / "work" / "shared.TW4");
        std::ofstream(box.root / "work" / "change.mac") << c.macro;
        const int rc =
            box.Run("-silent -load shared.TW4 -ip 127.0.55.10 -play change.mac -save shared.TW4 -close", "127.0.55.10");
        const std::string out = e2e::ReadFile(box.root / "stdout.txt");
        EXPECT_EQ(rc, c.rc) << out;
        const std::string question =
            "shared.TW4 has been changed by another program since it was opened. Overwrite it?\r\n";
        EXPECT_EQ(out.find(question) != std::string::npos, c.rc == 4) << out;
        EXPECT_EQ(box.Query("shared.TW4", "SELECT value FROM doc_config WHERE key='IPAddress'"), c.address);
        EXPECT_EQ(box.Stderr(), "");
    }
}
