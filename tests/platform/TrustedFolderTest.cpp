// Reaching a folder one name at a time from "/", each judged through the
// descriptor it was opened as.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "OtherUser.h"
#include "Sandbox.h"
#include "platform/TrustedFolder.h"

namespace ferrolyn {
namespace {

// Reads every byte at path; given the path a held descriptor reports, it shows which file that
// descriptor actually reached.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each case opens its path without making anything; a folder comes back only for a path that
// resolves, level by level, to the running user's own folders, and then the file f beneath it must
// be the one written under a/b.
TEST(TrustedFolder, LinksDotsAndMissingLevelsAreFollowedAsTheKernelWouldAndJudged) {
    test::ScratchFolder scratch;
    const std::string t = scratch.Path();
    std::filesystem::create_directories(t + "/a/b");
    std::ofstream(t + "/a/b/f") << "in b";
    // The link is relative and owned by the running user, so "own" leads to t/a/b and is expected
    // to be followed rather than refused.
    ASSERT_EQ(::symlink("a/b", (t + "/own").c_str()), 0);
    std::ofstream(t + "/file") << "x";
    struct Case {
        const char* name;
        std::string path;
        bool trusted;
        bool missing;
    } cases[] = {
        {"plain folders", t + "/a/b", true, false},
        {"the user's own link on the way", t + "/own", true, false},
        {"dots", t + "/a/./b/../b", true, false},
        {"a level that does not exist", t + "/a/none/deeper", false, true},
        {"a file on the way", t + "/file/b", false, false},
        {"no absolute path", "a/b", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With false, a level that does not exist is reported through missing instead of being
        // made.
        TrustedFolder folder = OpenTrustedFolder(c.path, false);
        EXPECT_EQ(static_cast<bool>(folder.folder), c.trusted) << folder.refusal;
        EXPECT_EQ(folder.missing, c.missing);
        EXPECT_FALSE(folder.untrusted) << "none of these is another user's say";
        if (!c.trusted) continue;
        std::string reason;
        bool missing = false;
        // The file is opened by name relative to the held folder, with its full path kept for
        // messages; on refusal the reason and missing out-parameters say why.
        HeldDescriptor file = OpenTrustedFile(folder.folder, "f", c.path + "/f", reason, missing);
        ASSERT_TRUE(file) << reason;
        EXPECT_EQ(Read(file.OpenPath()), "in b");
    }

    // Made on request: every missing level, closed to others.
    TrustedFolder made = OpenTrustedFolder(t + "/a/new/deeper", true);
    ASSERT_TRUE(made.folder) << made.refusal;
    struct stat st {};
    ASSERT_EQ(::stat((t + "/a/new").c_str(), &st), 0);
    // Masking with 0777 drops the type bits of st_mode and leaves only the permission bits, which
    // must be exactly owner-only whatever the umask.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Another user's link, folder or file anywhere on the way is that user's say
// over what the program would take from there.
TEST(TrustedFolder, AnotherUsersLinkFolderOrFileIsRefusedAndNamed) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    // Making and using another user needs the superuser; otherwise the test is skipped, not
    // failed.
    if (!peer.ok) GTEST_SKIP() << test::kNotRootReason;
    test::ScratchFolder scratch;
    const std::string t = scratch.Path();
    std::filesystem::create_directories(t + "/mine/sub");
    std::filesystem::create_directories(t + "/peers/sub");
    // Only t/peers changes owner; its sub stays the running user's, so the refusal has to name
    // t/peers, the first foreign level on the way.
    ASSERT_EQ(::chown((t + "/peers").c_str(), peer.uid, peer.gid), 0);
    ASSERT_EQ(::symlink("mine", (t + "/link").c_str()), 0);
    // lchown changes the link itself, not its target, so mine stays the running user's and only
    // the link on the way is the peer's.
    ASSERT_EQ(::lchown((t + "/link").c_str(), peer.uid, peer.gid), 0);
    std::ofstream(t + "/mine/theirs") << "x";
    ASSERT_EQ(::chown((t + "/mine/theirs").c_str(), peer.uid, peer.gid), 0);
    for (const auto& [path, named] : {std::pair<std::string, std::string>{t + "/peers/sub", t + "/peers"},
                                      {t + "/link/sub", t + "/link"}}) {
        SCOPED_TRACE(path);
        TrustedFolder folder = OpenTrustedFolder(path, true);
        EXPECT_FALSE(folder.folder);
        EXPECT_TRUE(folder.untrusted);
        // rfind starting at 0 can match only at position 0, so this checks that the refusal begins
        // with the named level followed by a space.
        EXPECT_EQ(folder.refusal.rfind(named + " ", 0), 0u) << folder.refusal;
    }
    TrustedFolder mine = OpenTrustedFolder(t + "/mine", false);
    ASSERT_TRUE(mine.folder) << mine.refusal;
    std::string reason;
    bool missing = false;
    // The file is refused although the folder holding it was accepted, so a file is judged on its
    // own owner too.
    EXPECT_FALSE(OpenTrustedFile(mine.folder, "theirs", t + "/mine/theirs", reason, missing));
    EXPECT_NE(reason.find("another user"), std::string::npos) << reason;
}

// Where each user has a group of its own (and a umask of 002 makes new
// folders and files group-writable), what that group may write is the
// owner's alone; a group another user is in is not.
TEST(TrustedFolder, WhatOnlyTheOwnersOwnGroupMayWriteIsTheOwners) {
    const test::LocalUser peer = test::EnsureLocalUser("ferrolyn-peer");
    const test::LocalUser mate = test::EnsureLocalUser("ferrolyn-mate");
    if (!peer.ok || !mate.ok) GTEST_SKIP() << test::kNotRootReason;
    test::ScratchFolder scratch;
    const std::string t = scratch.Path();
    // With 0755 the scratch folder is writable only by its owner, so the level above own and
    // shared causes no refusal when the peer walks it.
    ASSERT_EQ(::chmod(t.c_str(), 0755), 0);
    std::filesystem::create_directories(t + "/own/sub");
    std::filesystem::create_directories(t + "/shared/sub");
    std::ofstream(t + "/own/sub/file") << "x";
    std::ofstream(t + "/shared/file") << "x";
    // All six entries go to the peer and the peer's own group, so the group-write bits set next
    // belong to a group only the owner is in.
    for (const char* path : {"/own", "/own/sub", "/own/sub/file", "/shared", "/shared/sub", "/shared/file"})
        ASSERT_EQ(::chown((t + path).c_str(), peer.uid, peer.gid), 0);
    for (const char* path : {"/own", "/own/sub", "/shared"}) ASSERT_EQ(::chmod((t + path).c_str(), 0775), 0);
    ASSERT_EQ(::chmod((t + "/own/sub/file").c_str(), 0664), 0);
    ASSERT_EQ(::chmod((t + "/shared/file").c_str(), 0664), 0);
    // The mate's group: the peer owns it, the mate may write it.
    ASSERT_EQ(::chown((t + "/shared").c_str(), peer.uid, mate.gid), 0);
    // The file beneath shared gets the mate's group too, so reaching it from the accepted folder t
    // is refused on its own.
    ASSERT_EQ(::chown((t + "/shared/file").c_str(), peer.uid, mate.gid), 0);
    // RunAs runs the lambda as the peer and returns its result; each nonzero return names the step
    // that went the other way, as the message below reads.
    const int status = test::RunAs(peer, [&] {
        std::string reason;
        bool missing = false;
        TrustedFolder own = OpenTrustedFolder(t + "/own/sub", false);
        if (!own.folder) return 1;
        if (!OpenTrustedFile(own.folder, "file", t + "/own/sub/file", reason, missing)) return 2;
        TrustedFolder shared = OpenTrustedFolder(t + "/shared/sub", false);
        // The refusal must name t/shared, the group-writable level, not the sub folder the call
        // asked for.
        if (shared.folder || shared.refusal != t + "/shared may be written by other users") return 3;
        TrustedFolder above = OpenTrustedFolder(t, false);
        // Opening shared/file from t walks into shared and reaches the mate's-group file in one
        // call, so any descriptor here makes the status 4.
        if (!above.folder || OpenTrustedFile(above.folder, "shared/file", t + "/shared/file", reason, missing))
            return 4;
        return 0;
    });
    EXPECT_EQ(status, 0) << "1-2: the owner's own group refused; 3-4: a shared group passed";
}

}  // namespace
}  // namespace ferrolyn
