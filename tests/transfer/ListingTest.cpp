// Reading sizes out of a directory listing, and free file names.
#include <gtest/gtest.h>

#include <set>

#include "transfer/FilePull.h"

using namespace ferrolyn;

// A size is taken only from a line whose name is exactly the one asked for, so a dotted mark or a
// longer name ending alike gives nothing.
TEST(Listing, SizeComesFromTheLineThatNamesTheFile) {
    // The mark's name differs from the log's only by its leading dot, so it must not match a
    // search for event_log.txt.
    const std::string mark = "-rw-r--r--   1 ftpuser  ftpuser            7 Dec 12 16:06 .event_log.txt\r\n";
    const std::string file = "-rw-r--r--   1 ftpuser  ftpuser         3000 Dec 12 16:06 event_log.txt\r\n";
    struct Case {
        const char* name;
        std::string listing;
        std::optional<uint64_t> size;
    } cases[] = {
        {"mark listed first", mark + file, 3000},
        {"only the mark", mark, std::nullopt},
        {"nothing", "", std::nullopt},
        {"no CR", "-rw-r--r--   1 ftpuser  ftpuser           12 Dec 12 16:06 event_log.txt\n", 12},
        {"name at column 10", "-rw-r--r-- event_log.txt\r\n", std::nullopt},
        {"13 digits spill over the field",
         "-rw-r--r--   1 ftpuser  ftpuser 1234567890123 Dec 12 16:06 event_log.txt\r\n", 234567890123},
        {"beyond 32 bits", "-rw-r--r--   1 ftpuser  ftpuser  98765432109 Dec 12 16:06 event_log.txt\r\n",
         98765432109},
        {"a longer name ending alike",
         "-rw-r--r--   1 ftpuser  ftpuser            5 Dec 12 16:06 old_event_log.txt\r\n", std::nullopt},
        {"no digits", "-rw-r--r--   1 ftpuser  ftpuser            x Dec 12 16:06 event_log.txt\r\n", std::nullopt},
    };
    // Sizes past 32 bits come through whole, while 13 digits keep only their last twelve:
    // 1234567890123 reads as 234567890123.
    for (const auto& c : cases) EXPECT_EQ(ListedSize(c.listing, "event_log.txt"), c.size) << c.name;
    // IsListed finds the dotted mark only where its own line is present.
    EXPECT_TRUE(IsListed(mark + file, ".event_log.txt"));
    EXPECT_FALSE(IsListed(file, ".event_log.txt"));
}

TEST(Listing, FreeNameNumbersTheFileNameBeforeItsExtension) {
    std::set<std::string> taken = {"/home/u/.local/log.txt", "/home/u/.local/log_01.txt", "/home/u/.local/notes",
                                   "/home/u/.local/a.b.c"};
    auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
    EXPECT_EQ(FreeFileName("/home/u/.local/new.txt", exists), "/home/u/.local/new.txt");
    // log.txt and log_01.txt are both taken, so the count goes on to 02.
    EXPECT_EQ(FreeFileName("/home/u/.local/log.txt", exists), "/home/u/.local/log_02.txt");
    // The dotted folder is not an extension.
    EXPECT_EQ(FreeFileName("/home/u/.local/notes", exists), "/home/u/.local/notes_01");
    // Only the last dot starts the extension, so a.b.c becomes a.b_01.c.
    EXPECT_EQ(FreeFileName("/home/u/.local/a.b.c", exists), "/home/u/.local/a.b_01.c");
}
