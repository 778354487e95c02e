/*
 * Round-trip tests for saving a configuration document to a .tw4 SQLite file. Each test edits a
 * fresh document built from the template and saves it through SaveConfigFile. It then checks the
 * file with direct queries, or reopens it with OpenConfigFile and compares the two trees. The
 * fixture routes every user message into a recording backend, so a test can assert the exact text
 * or that no message was shown. Failure cases inject faults through a copy of DocumentServices and
 * require that the file's bytes, the folder listing and the document's modified flag all stay as
 * they were.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "DocumentTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "document/ConfigSave.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

using test::QueryOne;
using test::ScratchFolder;

// Returns the first parameter in tree order whose column matches and which sits in a directory of
// the given table. A column starting with "prompt_" matches in a directory of any table, so
// "prompt_msg_1" is found whatever table is passed. Returns nullptr when nothing matches.
CParam* FindParam(const ConfigDocument& doc, const std::string& table, const std::string& column) {
    for (const CDirectory* d = doc.GetFirstDirectory(); d; d = d->GetNext())
        for (int s = 0; s < d->GetSubdirectoryCount(); ++s)
            for (CParam* p = d->GetSubdirectory(s)->GetFirstParam(); p; p = p->GetNext())
                if ((d->TableName() == table || p->ColumnName().rfind("prompt_", 0) == 0) && p->ColumnName() == column)
                    return p;
    return nullptr;
}

// Every value and security level of two documents, in tree order.
void ExpectSameTree(const ConfigDocument& a, const ConfigDocument& b) {
    // Walks both trees in lockstep. The ASSERTs return only from this helper, so after a
    // structural mismatch the calling test goes on with the failure recorded.
    const CDirectory* da = a.GetFirstDirectory();
    const CDirectory* db = b.GetFirstDirectory();
    int compared = 0;
    for (; da && db; da = da->GetNext(), db = db->GetNext()) {
        ASSERT_EQ(da->TableName(), db->TableName());
        ASSERT_EQ(da->GetSubdirectoryCount(), db->GetSubdirectoryCount());
        for (int s = 0; s < da->GetSubdirectoryCount(); ++s) {
            const CParam* pa = da->GetSubdirectory(s)->GetFirstParam();
            const CParam* pb = db->GetSubdirectory(s)->GetFirstParam();
            for (; pa && pb; pa = pa->GetNext(), pb = pb->GetNext()) {
                ASSERT_EQ(pa->ColumnName(), pb->ColumnName());
                EXPECT_EQ(pa->GetSecurityLevel(), pb->GetSecurityLevel()) << pa->ColumnName();
                // A directory of one row of its table holds copies of the
                // other rows that only their own directories write.
                const bool oneRow = da->GetMaxRows() != da->GetSubdirectoryCount() || da->TableName() == "bay_config";
                // In such a directory only the slot of its current row is compared. Every
                // bay_config directory is compared this way, whatever its counts.
                for (int i = 0; i < pa->GetSlotCount(); ++i) {
                    if (oneRow && i != da->GetCurrentRow()) continue;
                    EXPECT_EQ(pa->GetValue(i), pb->GetValue(i))
                        << da->DisplayName() << " " << pa->ColumnName() << " slot " << i;
                    ++compared;
                }
            }
            // Both parameter lists must end together; if either side is longer, its pointer is
            // left non-null.
            EXPECT_EQ(pa, nullptr);
            EXPECT_EQ(pb, nullptr);
        }
    }
    EXPECT_EQ(da, nullptr);
    EXPECT_EQ(db, nullptr);
    // Requiring more than 10000 compared slots keeps the check from passing when it compared
    // almost nothing, as it would for two empty trees.
    EXPECT_GT(compared, 10000);
}

class ConfigSaveTest : public ::testing::Test {
protected:
    // Every test needs the built template dictionary; the failure message names the path that was
    // looked at.
    void SetUp() override {
        ASSERT_TRUE(test::TemplateDictionary().IsBuilt()) << "template missing: " << test::TemplatePath();
        services_ = test::TestServices();
        ASSERT_TRUE(NewConfigDocument(doc_, services_));
    }

    // Saves with the fixture's services. Tests that inject faults pass a changed copy instead, so
    // services_ stays untouched for later saves.
    bool Save(const std::string& path) { return SaveConfigFile(doc_, path, services_); }

    ScratchFolder folder_;
    RecordingMessageBackend messages_;
    // Declared after messages_, so the backend exists before it is installed and, since members
    // are destroyed in reverse order, is uninstalled before it is destroyed.
    ScopedMessageBackend scope_{&messages_};
    DocumentServices services_;
    ConfigDocument doc_;
};

TEST_F(ConfigSaveTest, SaveAndReopenKeepsEveryValue) {
    CParam* header1 = FindParam(doc_, "system_config", "ticket_header_1");
    CParam* header2 = FindParam(doc_, "system_config", "ticket_header_2");
    CParam* gmt = FindParam(doc_, "system_config", "gmt_offset");
    CParam* recipe = FindParam(doc_, "recipe_config", "recipe_name");
    CParam* prompt = FindParam(doc_, "comm_config", "prompt_msg_1");
    CParam* security = FindParam(doc_, "system_config", "sec_input_1");
    CParam* flow = FindParam(doc_, "arm_config", "low_flow_rate");
    for (CParam* p : {header1, header2, gmt, recipe, prompt, security, flow}) ASSERT_NE(p, nullptr);

    // Double and single quotes must come back unchanged after the save and reopen below.
    header1->SetValue("Say \"hello\" to 'all'", 0);
    header2->SetValue("ticket_header_1", 0);  // a value that is also a column name
    gmt->SetValue("-5.25", 0);
    // Slot 49 is a row other than the first, so rows beyond row 0 of a multi-row table must be
    // written too.
    recipe->SetValue("Last recipe", 49);
    prompt->SetValue("Driver PIN?", 0);
    security->SetValue("3", 0);
    flow->SetValue("123.5", 0);
    // The file stores this level plus one: level 2 is read back below as var_security "3".
    gmt->SetSecurityLevel(2);
    doc_.PortIndex(3);
    doc_.StationAddress(17);
    doc_.ArmAddress(3, 44);
    doc_.SetIPAddress(0x7F000001u);
    doc_.ProtocolType(0);
    doc_.SetSerialSettings("9600,E,7,1");

    const std::string path = folder_.File("site.TW4");  // any case of the extension
    ASSERT_TRUE(Save(path)) << ::testing::PrintToString(messages_.Texts());
    // A successful save clears the modified flag and leaves only the target file in the folder,
    // with no temporary file beside it.
    EXPECT_FALSE(doc_.IsModified());
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"site.TW4"});
    EXPECT_EQ(QueryOne(path, "SELECT ticket_header_2 FROM system_config"), "ticket_header_1");
    EXPECT_EQ(QueryOne(path, "SELECT var_security FROM var_columns WHERE var_columns_id = " +
                                 std::to_string(gmt->GetId())),
              "3");
    EXPECT_EQ(QueryOne(path, "SELECT value FROM doc_config WHERE key = 'IPAddress'"), "2130706433");

    ConfigDocument reopened;
    ASSERT_TRUE(OpenConfigFile(reopened, path, services_).loaded);
    ExpectSameTree(doc_, reopened);
    EXPECT_EQ(FindParam(reopened, "system_config", "ticket_header_1")->GetValue(0), "Say \"hello\" to 'all'");
    EXPECT_EQ(reopened.GetPortIndex(), 3);
    EXPECT_EQ(reopened.GetStationAddress(), 17);
    EXPECT_EQ(reopened.GetArmAddress(3), 44);
    EXPECT_EQ(reopened.GetIPAddressText(), "127.0.0.1");
    EXPECT_EQ(reopened.GetProtocolType(), 0);
    EXPECT_EQ(reopened.SerialSettings(), "9600,E,7,1");

    // A second save writes the same and keeps one doc_config row per key.
    const std::string first = test::FileBytes(path);
    // Marks the document modified again so the second save writes the file once more.
    doc_.Modify(true);
    ASSERT_TRUE(Save(path));
    // After two saves doc_config still holds 11 rows and no key appears twice, so a save replaces
    // each key's row instead of adding another.
    EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM doc_config"), "11");
    EXPECT_EQ(QueryOne(path, "SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM doc_config GROUP BY key)"), "1");
    ConfigDocument again;
    ASSERT_TRUE(OpenConfigFile(again, path, services_).loaded);
    // Comparing with the first reopened copy shows the second save changed nothing that the open
    // reads back.
    ExpectSameTree(reopened, again);
}

TEST_F(ConfigSaveTest, EachBayWritesOnlyItsOwnRow) {
    // Both bays' first parameters share a column name but are distinct objects, and each one holds
    // both bays' rows in its slots.
    CParam* a = doc_.GetBayADirectory()->GetFirstSubdirectory()->GetFirstParam();
    CParam* b = doc_.GetBayBDirectory()->GetFirstSubdirectory()->GetFirstParam();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    ASSERT_EQ(a->ColumnName(), b->ColumnName());
    a->SetValue("1", 0);
    a->SetValue("3", 1);  // bay A's copy of bay B's row: not written
    b->SetValue("3", 0);  // bay B's copy of bay A's row: not written
    b->SetValue("2", 1);
    const std::string path = folder_.File("bays.tw4");
    ASSERT_TRUE(Save(path));
    const std::string column = a->ColumnName();
    // bay_config_id 1 takes bay A's slot 0 and id 2 takes bay B's slot 1; the "3" values in the
    // other slots never reach the file.
    EXPECT_EQ(QueryOne(path, "SELECT " + column + " FROM bay_config WHERE bay_config_id = 1"), "1");
    EXPECT_EQ(QueryOne(path, "SELECT " + column + " FROM bay_config WHERE bay_config_id = 2"), "2");
}

TEST_F(ConfigSaveTest, ExtensionIsCheckedBeforeAnythingIsWritten) {
    const std::string other = folder_.File("site.abc");
    {
        std::ofstream out(other);
        out << "keep me";
    }
    // The wrong extension is refused before the existing file is touched, as the unchanged bytes,
    // the single message and the still-set modified flag show.
    EXPECT_FALSE(Save(other));
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{" File should be saved with .tw4 extension."});
    EXPECT_EQ(test::FileBytes(other), "keep me");
    EXPECT_TRUE(doc_.IsModified());
    // The check ignores case and looks only at the end of the last path component. A folder named
    // ".tw4" does not count, so "/x/site.tw4/plain" fails.
    for (const char* bad : {"site.tw4.bak", "site.tw4x", "site"}) EXPECT_FALSE(HasTw4Extension(bad)) << bad;
    for (const char* good : {"a.tw4", "a.TW4", "/x.tw4/a.Tw4"}) EXPECT_TRUE(HasTw4Extension(good)) << good;
    EXPECT_FALSE(HasTw4Extension("/x/site.tw4/plain"));
}

TEST_F(ConfigSaveTest, FailuresLeaveTheFileAndTheModifiedState) {
    const std::string path = folder_.File("keep.tw4");
    CParam* header = FindParam(doc_, "system_config", "ticket_header_1");
    ASSERT_NE(header, nullptr);
    header->SetValue("saved before", 0);
    ASSERT_TRUE(Save(path));
    // The file's bytes after a good save; every failing case below must leave exactly these.
    const std::string before = test::FileBytes(path);
    header->SetValue("never saved", 0);

    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::function<void(DocumentServices&)> arrange;
        std::function<void()> restore;
    };
    // Carries the recipe column's real name from the case's arrange step to its restore step.
    std::string savedColumn;
    const Case cases[] = {
        {"template missing", [&](DocumentServices& s) { s.templatePath = folder_.File("none.dat"); }, nullptr},
        {"folder read-only",
         [&](DocumentServices& s) {
             // The superuser writes anywhere: refuse the file the same way.
             // A writable file in a closed folder is saved in place, so the
             // file is closed too.
             if (root) {
                 s.failStep = [](const std::string& step) { return step == "copy"; };
             } else {
                 for (const std::string& p : {folder_.Path(), path})
                     std::filesystem::permissions(p, std::filesystem::perms::owner_write,
                                                  std::filesystem::perm_options::remove);
             }
         },
         [&] {
             for (const std::string& p : {folder_.Path(), path})
                 std::filesystem::permissions(p, std::filesystem::perms::owner_write,
                                              std::filesystem::perm_options::add);
         }},
        {"failing statement", [](DocumentServices& s) { s.failStep = [](const std::string& step) { return step == "statement"; }; },
         nullptr},
        {"column the template lacks",
         [&](DocumentServices&) {
             CParam* recipe = FindParam(doc_, "recipe_config", "recipe_name");
             ASSERT_NE(recipe, nullptr);
             savedColumn = recipe->ColumnName();
             recipe->SetColumnName("no_such_column");
         },
         [&] { FindParam(doc_, "recipe_config", "no_such_column")->SetColumnName(savedColumn); }},
        {"commit", [](DocumentServices& s) { s.failStep = [](const std::string& step) { return step == "commit"; }; },
         nullptr},
        {"rename", [](DocumentServices& s) { s.failStep = [](const std::string& step) { return step == "rename"; }; },
         nullptr},
    };
    // Each case works on its own copy of services_, marks the document modified and clears the
    // messages, so no case's faults or texts reach the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentServices services = services_;
        c.arrange(services);
        doc_.Modify(true);
        messages_.Clear();
        EXPECT_FALSE(SaveConfigFile(doc_, path, services));
        // Restore runs before the checks, so the folder becomes writable again and the column gets
        // its name back even if a check below fails and returns.
        if (c.restore) c.restore();
        EXPECT_TRUE(doc_.IsModified());
        // The file must be byte-identical, the folder must hold only keep.tw4, and the last
        // message must name the path.
        EXPECT_TRUE(test::FileBytes(path) == before) << "the file changed";
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"keep.tw4"});
        ASSERT_FALSE(messages_.Texts().empty());
        EXPECT_NE(messages_.Texts().back().find(path), std::string::npos) << messages_.Texts().back();
    }
    // And the next save that can succeed does.
    ASSERT_TRUE(Save(path));
    // The save that follows all the failures writes the value set after the first save.
    EXPECT_EQ(QueryOne(path, "SELECT ticket_header_1 FROM system_config"), "never saved");
}

TEST_F(ConfigSaveTest, RefusedWhileBusy) {
    // While a BusyGuard is alive the save returns false, shows no message and creates no file.
    BusyGuard busy;
    EXPECT_FALSE(Save(folder_.File("busy.tw4")));
    EXPECT_TRUE(messages_.Texts().empty());
    EXPECT_TRUE(folder_.Names().empty());
}

}  // namespace
}  // namespace ferrolyn

namespace ferrolyn {
namespace {

TEST_F(ConfigSaveTest, SaveThroughALinkAndAfterAKilledSave) {
    const std::string real = folder_.File("real.tw4");
    const std::string link = folder_.File("link.tw4");
    ASSERT_TRUE(Save(real));
    // The link's target is relative, so it resolves inside the scratch folder.
    ASSERT_EQ(::symlink("real.tw4", link.c_str()), 0);
    // What a save killed half-way leaves: its private folder with the copy
    // and the copy's journal. Names that only look like a temporary file are
    // the user's own.
    const std::string stale = folder_.File(".ferrolyn-save-Ab12Cd");
    const std::string fresh = folder_.File(".ferrolyn-save-Zz99Yy");
    const std::string users = folder_.File(".real.tw4.Ab12Cd");
    for (const std::string& f : {stale, fresh}) ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
    for (const std::string& f : {stale + "/new", stale + "/new-journal", fresh + "/new", users})
        std::ofstream(f) << "x";
    // Access and modification times are set an hour back. The stale folder itself is aged too,
    // because creating files inside it updated its time. The fresh folder keeps current times, so
    // it counts as a save still in progress.
    const timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const std::string& f : {stale + "/new", stale + "/new-journal", stale, users})
        ASSERT_EQ(::utimes(f.c_str(), old), 0);

    CParam* p = FindParam(doc_, "system_config", "terminal_name");
    ASSERT_NE(p, nullptr);
    p->SetValue("Through the link", 0);
    // The save goes through the link to the file it points at.
    ASSERT_TRUE(Save(link));

    struct stat st {};
    // lstat reads the link itself, not its target: the save changed the target's content and left
    // the link a link.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    ConfigDocument reopened;
    ASSERT_TRUE(OpenConfigFile(reopened, real, services_).loaded);
    EXPECT_EQ(FindParam(reopened, "system_config", "terminal_name")->GetValue(0), "Through the link");
    // Only the aged private folder is removed; the recent one and the user's look-alike file stay.
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::ifstream(fresh + "/new").good()) << "another save may still be writing it";
    EXPECT_TRUE(std::ifstream(users).good()) << "the user's own file";
}

}  // namespace
}  // namespace ferrolyn
