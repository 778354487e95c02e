// Seeding from the template, the store and transcript files, scenarios.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "SimScenario.h"
#include "SimTestSupport.h"
#include "Simulator.h"
#include "model/CDbSQLite.h"
#include "model/CSqlStatement.h"
#include "platform/Cp1252.h"

using namespace ferrolyn;
using namespace ferrolyn::sim;
using namespace ferrolyn::sim::test;

// The template lists its parameter tables in core_tables. For each row and column, DV on a
// controller seeded from that template must return the stored value, and DC with that same value
// must answer OK.
TEST(SimTemplate, UntouchedStoreReadsBackTheBuiltTemplateAndTakesItBack) {
    std::string path = Simulator::DefaultTemplatePath();
    CDbSQLite db;
    ASSERT_TRUE(db.OpenReadOnly(path));
    std::vector<std::pair<std::string, int>> tables;
    try {
        auto st = db.CreateStatement("SELECT table_name, max_rows FROM core_tables WHERE table_type='parameters'");
        while (st->NextRow()) tables.emplace_back(st->GetText(0), st->GetInt(1));
    } catch (const SqlPrepareError&) {
        // A template without core_tables fails to prepare this query.
        FAIL() << "the built template has no dictionary";
    }
    ASSERT_FALSE(tables.empty()) << "the built template has no configuration tables";

    SimController ctl;
    ctl.LoadTemplate(path);
    size_t checked = 0;
    for (const auto& [table, maxRows] : tables) {
        std::unique_ptr<CSqlStatement> st;
        try {
            st = db.CreateStatement("SELECT * FROM \"" + table + "\"");
        } catch (const SqlPrepareError&) {
            // A table listed in the dictionary but missing from the file is skipped.
            continue;
        }
        int words = SimParamStore::IndexWordsFor(table, maxRows);
        bool perAddress = SimParamStore::IsPerAddress(table);
        // Per-address rows are split evenly over six addresses. For example, maxRows 12 gives
        // perArm 2, so row 5 belongs to address 3 with r = 1. There is at least one row per
        // address.
        int perArm = perAddress ? std::max(maxRows / 6, 1) : maxRows;
        // Rows past max_rows are not checked. A max_rows of 0 still checks one row.
        for (int row = 0; st->NextRow() && row < std::max(maxRows, 1); ++row) {
            int address = perAddress ? row / perArm + 1 : 1;
            int r = perAddress ? row % perArm : row;
            std::string idx;
            char buf[16];
            if (words == 1) {
                // One index word gives " 01" for r = 0.
                std::snprintf(buf, sizeof buf, " %02d", r + 1);
                idx = buf;
            } else if (words == 2) {
                // Two index words count in base 44, so r = 45 gives " 02 02".
                std::snprintf(buf, sizeof buf, " %02d %02d", r / 44 + 1, r % 44 + 1);
                idx = buf;
            }
            for (int c = 0; c < st->ColumnCount(); ++c) {
                // NULL expects an empty value. Text is converted because the controller's replies
                // are compared in CP1252.
                std::string value = st->IsNull(c) ? "" : Utf8ToCp1252(st->GetText(c));
                std::string cmd = "DV " + table + " " + st->ColumnName(c) + idx + " ";
                // The expected reply is the command without its trailing space, plus " value" when
                // the value is not empty. For an empty value the reply ends after the index.
                std::string want = cmd.substr(0, cmd.size() - 1) + (value.empty() ? "" : " " + value);
                ASSERT_EQ(ctl.Execute(address, cmd), want);
                // Pushing the template's own value back is accepted.
                std::string dc = "DC " + table + " " + st->ColumnName(c) + idx + " " + value;
                EXPECT_EQ(ctl.Execute(address, dc), "OK") << dc;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0u);
}

TEST(SimTemplate, ToleratesMissingTablesAndFiles) {
    std::string path = ::testing::TempDir() + "/simfix-" + std::to_string(getpid()) + "-tolerate.dat";
    MakeFixtureTemplate(path);
    SimController ctl;
    // LoadTemplate returns what it could not find. Here that is the fixture's values table, and
    // for the bare file below it is core_tables.
    EXPECT_EQ(ctl.LoadTemplate(path), "values of missing_values");
    // A dictionary column without a values table reads empty and can be written.
    EXPECT_EQ(ctl.Execute(1, "DV missing_values ghost "), "DV missing_values ghost");
    EXPECT_EQ(ctl.Execute(1, "DC missing_values ghost abc"), "OK");
    EXPECT_EQ(ctl.Execute(1, "DV security_config sec_input_1 "), "DV security_config sec_input_1 0");
    EXPECT_EQ(ctl.Execute(1, "XR security_config sec_input_1 "), "XR security_config sec_input_1 6");

    CDbSQLite bare;
    std::string barePath = path + ".bare";
    unlink(barePath.c_str());
    ASSERT_TRUE(bare.Open(barePath));
    // The bare file holds only core_revisions, so there is no dictionary to load.
    bare.Execute("CREATE TABLE core_revisions (ferrolyn_revision INTEGER)");
    bare.Close();
    SimController empty;
    EXPECT_EQ(empty.LoadTemplate(barePath), "core_tables");
    EXPECT_EQ(empty.Execute(1, "HI"), "OK");
    // With no dictionary, HI still answers OK, but a DV on any table is refused.
    EXPECT_EQ(empty.Execute(1, "DV system_config flow_rate_units "), "NO00");

    SimulatorOptions o;
    o.templatePath = path + ".nowhere";
    // Constructing a Simulator with a template path that does not exist throws.
    EXPECT_THROW(Simulator{o}, SimError);
    unlink(path.c_str());
    unlink(barePath.c_str());
}

// The dump of one controller, applied as a scenario to a fresh one, must produce a byte-identical
// dump.
TEST(SimTemplate, StoreFileReplaysAsAScenario) {
    std::string path = ::testing::TempDir() + "/simfix-" + std::to_string(getpid()) + "-replay.dat";
    MakeFixtureTemplate(path);
    SimController a;
    a.LoadTemplate(path);
    // \xE9 is é in CP1252. The store holds it as UTF-8 (\xC3\xA9), and the replayed value reads
    // back in CP1252.
    EXPECT_EQ(a.Execute(1, "DC system_config site_name Caf\xE9 Nord"), "OK");
    EXPECT_EQ(a.Execute(3, "DC meter_config meter_tag 06 X"), "OK");
    EXPECT_EQ(a.Execute(1, "XW system_config max_flow 5"), "OK");
    a.SetProgram("P2", 101, "Jet A", 4);
    a.SetTotal("M 03", "17");
    std::ostringstream dump;
    a.WriteStore(dump);
    EXPECT_NE(dump.str().find("DC system_config site_name Caf\xC3\xA9 Nord\n"), std::string::npos);
    // Values at an address other than 1 carry an @NN prefix in the store.
    EXPECT_NE(dump.str().find("@03 DC meter_config meter_tag 06 X\n"), std::string::npos);
    EXPECT_NE(dump.str().find("XW system_config max_flow 5\n"), std::string::npos);

    SimController b;
    b.LoadTemplate(path);
    std::istringstream in(dump.str());
    ApplyScenario(b, in);
    std::ostringstream again;
    b.WriteStore(again);
    EXPECT_EQ(again.str(), dump.str());
    EXPECT_EQ(b.Value("system_config", "site_name"), "Caf\xE9 Nord");
    EXPECT_EQ(b.Execute(4, "PV P2 101"), "PV P2 101 Jet A");
    // The program was stored for address 4 only, so address 1 refuses it.
    EXPECT_EQ(b.Execute(1, "PV P2 101"), "NO14");
    unlink(path.c_str());
}

TEST(SimScenario, Directives) {
    SimController ctl;
    ctl.DefineTable("system_config", 1, {{"flow_rate_units", "INTEGER", 0, 3, true, 2}});
    std::istringstream in(
        "# a comment\n"
        "answer 1 7\n"
        "verify 2\n"
        "eq ST\n"
        "eq-after 1 AU\n"
        "canned XX 12 => YY\n"
        "fault refuse 5 address=7 count=2 : DC *\n"
        "fault late 100 skip=1 : HI\n"
        "@07 total R P1 12.5\n"
        "PC CF 001 3\n"
        "DC system_config flow_rate_units 9\n"
        "baud 9600\n");
    ScenarioSettings s = ApplyScenario(ctl, in);
    EXPECT_EQ(s.serialBaud, 9600);
    EXPECT_EQ(ctl.AnsweringAddresses(), (std::set<int>{1, 7}));
    EXPECT_EQ(ctl.Value("system_config", "flow_rate_units"), "9");  // scenarios may break limits
    EXPECT_EQ(ctl.Execute(7, "VT R P1"), "VT R01 12.5");
    // The total was defined for address 7 only.
    EXPECT_EQ(ctl.Execute(1, "VT R P1"), "NO30");
    EXPECT_EQ(ctl.Execute(1, "PV CF 001"), "PV CF 001 3");
    EXPECT_EQ(ctl.Execute(1, "XX 12"), "YY");
    EXPECT_EQ(ctl.ActiveFaults(), 2u);
    // The refuse fault applies at address 7 with code 5.
    EXPECT_EQ(ctl.Handle(7, "DC system_config flow_rate_units 1").text, "NO05");
    EXPECT_EQ(ctl.Handle(1, "HI").delayMs, 0);
    // skip=1 leaves the first HI untouched and delays the second by 100 ms.
    EXPECT_EQ(ctl.Handle(1, "HI").delayMs, 100);
    EXPECT_EQ(ctl.Handle(2, "HI").action, SimOutcome::Action::Silent);
    // eq-after 1 switches the flags after one poll, so the 0x04 bit of the third character is set
    // on the first EQ and clear on the next.
    EXPECT_EQ(ctl.Execute(1, "EQ")[2] & 0x04, 0x04);
    EXPECT_EQ(ctl.Execute(1, "EQ")[2] & 0x04, 0);

    for (const char* bad : {"fault melt\n", "fault refuse\n", "answer x\n", "canned XX\n", "DC nowhere x 1\n",
                            "eq ZZ\n", "fault silence colour=3\n"}) {
        std::istringstream b(std::string("# first\n") + bad);
        try {
            ApplyScenario(ctl, b);
            ADD_FAILURE() << bad;
        } catch (const SimError& e) {
            EXPECT_NE(std::string(e.what()).find("scenario line 2"), std::string::npos) << e.what();
        }
    }
}
