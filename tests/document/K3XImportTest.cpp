/*
 * Tests the import of the binary ".K3X" format into a ConfigDocument. K3XWriter lays out a file: a
 * header of 74 zero bytes, port, station, an optional network address, five arm addresses,
 * protocol, a zero word and two 33-byte texts, followed by 54-byte records. The fixture writes
 * those bytes into a scratch folder and opens them through OpenConfigFile, while it captures
 * message boxes and error log lines. Each test then checks the stored values against the template
 * opened on its own, what was said, and, for some tests, the .tw4 file that SaveConfigFile writes,
 * read back with SQL.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "document/ConfigSave.h"
#include "document/K3XImport.h"
#include "model/LegacyCodeTables.h"
#include "base/CommLog.h"
#include "base/ErrorLog.h"
#include "base/Messages.h"

namespace ferrolyn {
namespace {

using test::ScratchFolder;

// Builds ".K3X" files. Program codes are taken from the code tables by
// section, table and column, so the fixtures follow the tables.
struct K3XWriter {
    // Header fields in the order Bytes() writes them; station 1 is a valid station, so a default
    // header logs nothing.
    int32_t port = 0, station = 1, protocol = 1;
    // The file's five arm addresses; the document exposes six, with arm 0 not taken from the file.
    int32_t arms[5] = {2, 3, 4, 5, 6};
    // When set, Bytes() puts ip after the station, which makes the header 180 bytes instead of
    // 176; the importer tells the two apart only by the file's length.
    bool withIp = false;
    uint32_t ip = 0;
    std::string title = "T", second = "S";
    // Records appended by Raw, kept apart so that header fields can still change before Bytes() is
    // called.
    std::string records;

    // Finds the program code for a table and column in one section of the code tables. The
    // section's last record is never matched, because the loop stops at RecordCount() - 1.
    static int Code(int section, const char* table, const char* column, int instance = 0) {
        const LegacyCodeSection& s = LegacyCodeTables[section];
        // instance selects between several codes for the same column; comm_protocol has a code per
        // port, chosen through codeInstance in Add.
        for (size_t i = 0; i + 1 < s.RecordCount(); ++i) {
            const LegacyCodeRecord& r = s.records[i];
            if (std::strcmp(r.tableName, table) == 0 && std::strcmp(r.columnName, column) == 0 && r.instance == instance)
                return r.code;
        }
        // A missing column is a nonfatal failure, so the test goes on and the record carries code
        // -1.
        ADD_FAILURE() << "no code for " << table << "." << column;
        return -1;
    }

    // Little-endian, lowest byte first: 0x12345678 is written as 78 56 34 12.
    static void Put32(std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // Cuts or pads the text with NUL bytes to exactly size bytes. A text of size bytes or more
    // therefore has no terminator inside its field.
    static void PutText(std::string& out, const std::string& text, size_t size) {
        std::string field = text.substr(0, size);
        field.resize(size, '\0');
        out += field;
    }

    // One record of 4+4+4+40+1+1 = 54 bytes: section, instance, code, value, level and a zero pad
    // byte.
    K3XWriter& Raw(int32_t section, int32_t instance, int32_t code, const std::string& value, int level = 0) {
        Put32(records, static_cast<uint32_t>(section));
        Put32(records, static_cast<uint32_t>(instance));
        Put32(records, static_cast<uint32_t>(code));
        PutText(records, value, 40);
        // The level passes through signed char, so -1 is written as 0xFF and 128 would wrap;
        // callers keep it within -128..127.
        records.push_back(static_cast<char>(static_cast<signed char>(level)));
        records.push_back('\0');
        return *this;
    }
    // A record for a column; fileSection is the file's section (7: second bay).
    K3XWriter& Add(int fileSection, const char* table, const char* column, const std::string& value, int instance = 0,
                   int level = 0, int codeInstance = 0) {
        // File section 7 holds the second bay's records but uses the bay section's code table, so
        // both bays look codes up in kLegacyBays.
        const int codeSection = fileSection == 7 ? kLegacyBays : fileSection;
        return Raw(fileSection, instance, Code(codeSection, table, column, codeInstance), value, level);
    }

    // Header size: 74 + 4 + 4 + 20 + 4 + 4 + 33 + 33 = 176 bytes, plus 4 with withIp. The records
    // follow it unchanged.
    std::string Bytes() const {
        std::string out(74, '\0');
        Put32(out, static_cast<uint32_t>(port));
        Put32(out, static_cast<uint32_t>(station));
        if (withIp) Put32(out, ip);
        for (int32_t a : arms) Put32(out, static_cast<uint32_t>(a));
        Put32(out, static_cast<uint32_t>(protocol));
        Put32(out, 0);
        PutText(out, title, 33);
        PutText(out, second, 33);
        return out + records;
    }
};

// Writes the bytes in binary mode. The ASSERT only returns from this function, so a failed open
// leaves the caller running.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class K3XImportTest : public ::testing::Test {
protected:
    // Every test reads the template's dictionary for column ids; without a built dictionary the
    // lookups below would return nothing that means anything.
    void SetUp() override {
        ASSERT_TRUE(test::TemplateDictionary().IsBuilt()) << "template missing: " << test::TemplatePath();
    }

    // Writes the bytes under name and opens them. errorLogKey is set to the fixture, so each log
    // line can be traced to this test, which ConvertedCodes checks.
    OpenResult Open(ConfigDocument& doc, const std::string& name, const std::string& bytes) {
        const std::string path = folder_.File(name);
        WriteBytes(path, bytes);
        DocumentServices services = test::TestServices();
        services.errorLogKey = this;
        return OpenConfigFile(doc, path, services);
    }

    // Returns the first parameter whose column id matches, searching every subdirectory of each
    // directory. in restricts the search to one directory.
    static CParam* Param(const ConfigDocument& doc, const char* table, const char* column, const CDirectory* in = nullptr) {
        const int id = test::TemplateDictionary().GetColumnId(table, column);
        for (CDirectory* d = doc.GetFirstDirectory(); d; d = d->GetNext()) {
            if (in && d != in) continue;
            for (int n = 0; n < d->GetSubdirectoryCount(); ++n)
                if (CParam* p = d->GetSubdirectory(n)->FindParam(static_cast<unsigned>(id))) return p;
        }
        return nullptr;
    }
    // Starts from the first match. For tables kept as one directory per instance (no row
    // subdirectories), it prefers the parameter in the directory whose current row is slot, and
    // then reads that parameter's value at slot.
    static std::string Value(const ConfigDocument& doc, const char* table, const char* column, int slot = 0) {
        CParam* p = Param(doc, table, column);
        // Arms, meters and products have a directory per instance.
        const int tableId = test::TemplateDictionary().GetTableId(table);
        for (CDirectory* d = doc.GetFirstDirectory(); d; d = d->GetNext())
            if (d->GetId() == tableId && !d->HasRowSubdirectories() && d->GetCurrentRow() == slot)
                if (CParam* own = Param(doc, table, column, d)) p = own;
        EXPECT_NE(p, nullptr) << table << "." << column;
        return p ? p->GetValue(slot) : "<none>";
    }
    // Keeps only the text of each log line and drops the key that goes with it.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const auto& l : log_.Lines()) lines.push_back(l.second);
        return lines;
    }
    // Index of the first enum text that contains word, or -1; a test compares it with the stored
    // value of an enum parameter.
    static int IndexOfWord(const CParam* p, const char* word) {
        for (size_t i = 0; i < p->EnumTexts().size(); ++i)
            if (p->EnumTexts()[i].find(word) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    ScratchFolder folder_;
    RecordingMessageBackend messages_;
    // Members are built in declaration order, so the recorder exists before the scope installs it.
    // They are destroyed in reverse order, so the scope goes away before the recorder does.
    ScopedMessageBackend scope_{&messages_};
    RecordingErrorLog log_;
    ScopedErrorLogSink scopedLog_{&log_};
};

TEST_F(K3XImportTest, LengthDecidesTheHeader) {
    struct Case {
        // A value of 54 * 3 + 4 means an IP header (4 more bytes) plus three records; 1 leaves one
        // stray byte; -1 cuts the last header byte.
        int extra;  // bytes after the 176-byte header
        bool withIp;
        bool loaded;
        std::string message;  // "" none; "@" the not-valid text
    };
    // 176 bytes read as the plain header and 180 as the IP header; 177 matches neither and is
    // refused with the size of the stray part; 175 is too short for any header.
    const Case cases[] = {{0, false, true, ""},
                          {4, true, true, ""},
                          {54 * 3 + 4, true, true, ""},
                          {1, false, false, "Illegal offset of 1 bytes.  Cannot read file."},
                          {-1, false, false, "@"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        K3XWriter w;
        w.port = 0;
        w.station = 3;
        w.withIp = c.withIp;
        w.ip = 0x7F00003Au;  // 127.0.0.58
        w.arms[0] = 7, w.arms[1] = 8, w.arms[2] = 9, w.arms[3] = 10, w.arms[4] = 11;
        w.protocol = 0;
        w.title = "NORTH RACK";
        w.second = "A second text that is longer than thirty-two";
        // The bytes are taken before any record is added; only the three-record case rebuilds them
        // below.
        std::string bytes = w.Bytes();  // 176 or 180 bytes
        if (c.extra == 54 * 3 + 4) {
            // Three identical records written to the same parameter, so the value checked later is
            // "2" whichever record wins.
            for (int i = 0; i < 3; ++i) w.Add(kLegacyConfig, "load_arm_layout", "num_physical_arms", "2");
            bytes = w.Bytes();
        } else if (c.extra == 1) {
            bytes.push_back('\0');
        } else if (c.extra == -1) {
            bytes.pop_back();
        }
        messages_.Clear();
        ConfigDocument doc;
        // extra + 1 gives every case its own file name, from plant0 for -1 to plant171.
        const std::string name = "plant" + std::to_string(c.extra + 1) + ".K3X";
        OpenResult r = Open(doc, name, bytes);
        EXPECT_EQ(r.loaded, c.loaded);
        if (c.message.empty()) {
            EXPECT_TRUE(messages_.Texts().empty());
        } else {
            ASSERT_EQ(messages_.Texts().size(), 1u);
            EXPECT_EQ(messages_.Texts()[0], c.message == "@" ? folder_.File(name) + " is not a valid file." : c.message);
            // A refused file leaves the document without any directory.
            EXPECT_EQ(doc.GetFirstDirectory(), nullptr);
            continue;
        }
        EXPECT_TRUE(r.imported);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(r.title, "NORTH RACK");
        // Bytes() puts 33 bytes of the second text in the file, and the document keeps the first
        // 32 of them.
        EXPECT_EQ(doc.LegacyHeaderText(nullptr), "A second text that is longer tha");
        EXPECT_EQ(doc.GetPortIndex(), 0);
        EXPECT_EQ(doc.GetStationAddress(), 3);
        // Arm 0 reads 1; arms 1 to 5 take the five header addresses in order.
        const int arms[] = {1, 7, 8, 9, 10, 11};
        for (int a = 0; a < 6; ++a) EXPECT_EQ(doc.GetArmAddress(a), arms[a]);
        EXPECT_EQ(doc.GetProtocolType(), 0);
        // Without an address in the header, the document keeps 192.168.0.1.
        EXPECT_EQ(doc.GetIPAddressText(), c.withIp ? "127.0.0.58" : "192.168.0.1");
        EXPECT_EQ(doc.GetLinkStateValue(), kLinkOffline);
        if (c.extra == 54 * 3 + 4) {
            EXPECT_EQ(Value(doc, "load_arm_layout", "num_physical_arms"), "2");
        }
    }
}

TEST_F(K3XImportTest, ConvertedCodes) {
    K3XWriter w;
    // Four comm_protocol records for four ports, distinguished by codeInstance, with the value
    // 3232235521 for ip_addr.
    w.Add(kLegacySystem, "comm_config", "ip_addr", "3232235521")
        .Add(kLegacySystem, "serial_port_config", "comm_protocol", "23", 0, 0, 0)
        .Add(kLegacySystem, "serial_port_config", "comm_protocol", "5", 0, 0, 1)
        .Add(kLegacySystem, "serial_port_config", "comm_protocol", "0", 0, 0, 2)
        .Add(kLegacySystem, "serial_port_config", "comm_protocol", "9", 0, 0, 3);
    ConfigDocument doc;
    ASSERT_TRUE(Open(doc, "codes.k3x", w.Bytes()).loaded);
    EXPECT_EQ(Value(doc, "comm_config", "ip_addr"), "192.168.0.1");
    // Protocol 23 is stored as 7, while 5 and 0 stay the same. 9 has no counterpart: it is stored
    // as 0, and it is the only line logged below.
    EXPECT_EQ(Value(doc, "serial_port_config", "comm_protocol", 0), "7");
    EXPECT_EQ(Value(doc, "serial_port_config", "comm_protocol", 1), "5");
    EXPECT_EQ(Value(doc, "serial_port_config", "comm_protocol", 2), "0");
    EXPECT_EQ(Value(doc, "serial_port_config", "comm_protocol", 3), "0");
    CParam* protocol = Param(doc, "serial_port_config", "comm_protocol");
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Directory serial_port_config - Parameter " +
                                                   protocol->GetDisplayName() + " - Value changed from 9 to NA"});
    // Every log line carries the key that Open passed, which is the fixture itself.
    for (const auto& line : log_.Lines()) EXPECT_EQ(line.first, this);

    // The api_table conversion, old value to new. Unknown values such as 50 and -3 become 0, and
    // table 45 becomes 7.
    const std::vector<std::pair<std::string, std::string>> table = {{"0", "0"},   {"1", "1"},   {"7", "3"},  {"24", "3"},
                                                                    {"26", "5"},  {"28", "15"}, {"49", "19"}, {"50", "0"},
                                                                    {"45", "7"},  {"-3", "0"}};
    K3XColumns columns(test::TemplateDictionary());
    for (const auto& [from, to] : table) EXPECT_EQ(ConvertK3XCode(from, columns.apiTable, columns), to) << from;
    // The same old value converts according to the column: 17 becomes 8 as a protocol, but stays
    // 17 as a reference density.
    EXPECT_EQ(ConvertK3XCode("17", columns.commProtocol, columns), "8");
    EXPECT_EQ(ConvertK3XCode("22", columns.commProtocol, columns), "10");
    EXPECT_EQ(ConvertK3XCode("17", columns.refDens, columns), "17");
}

TEST_F(K3XImportTest, NetworkAddressesAreTheNumbersTakenAs32Bits) {
    // The template's own dns_server is the value expected whenever the file's text gives no
    // address.
    ConfigDocument plain;
    ASSERT_TRUE(OpenConfigFile(plain, test::TemplatePath(), test::TestServices()).loaded);
    const std::string kept = Value(plain, "comm_config", "dns_server");
    struct Case {
        const char* text;
        const char* address;  // nullptr: the template's value stays
        bool logged;
    };
    // The signed and unsigned spellings of the same 32 bits give the same address. A real number
    // keeps its integer part, and trailing text after a number is ignored. Anything outside both
    // the signed and the unsigned 32-bit range is logged and stored nowhere.
    const Case cases[] = {
        {"-1062731775", "192.168.0.1", false},  // the signed numbers older files hold
        {"3232235521", "192.168.0.1", false},
        {"-1", "255.255.255.255", false},
        {"4294967295", "255.255.255.255", false},
        {"1.5e9", "89.104.47.0", false},  // a real: its integer part
        {"1500000000.99 x", "89.104.47.0", false},
        {"", nullptr, false},  // blank: nothing to take
        {"4294967296", nullptr, true},  // beyond both ranges: no address
        {"-2147483649", nullptr, true},
        {"1e300", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the log so that each case sees only its own lines.
        log_.ClearErrorLines();
        K3XWriter w;
        w.Add(kLegacySystem, "comm_config", "dns_server", c.text);
        ConfigDocument doc;
        ASSERT_TRUE(Open(doc, "address.K3X", w.Bytes()).loaded);
        EXPECT_EQ(Value(doc, "comm_config", "dns_server"), c.address ? c.address : kept);
        if (c.logged) {
            CParam* p = Param(doc, "comm_config", "dns_server");
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(LogLines(), std::vector<std::string>{"Directory comm_config - Parameter " + p->GetDisplayName() +
                                                           " - Value (" + c.text + ") is not a network address"});
        } else {
            EXPECT_TRUE(LogLines().empty());
        }
    }
}

TEST_F(K3XImportTest, OldDriverPromptsAreNotTakenForTheNewOnes) {
    // Codes 580, 581 and 584 among them: the old generation's driver prompts.
    K3XWriter w;
    // Every prompt record is dropped without a log line; the one comm_config record shows that the
    // import itself still ran.
    w.Add(kLegacySystem, "prompt_config", "prompt_mode", "2")
        .Add(kLegacySystem, "prompt_config", "prompts_in_use", "3")
        .Add(kLegacySystem, "prompt_config", "prompt_msg_1", "ENTER ORDER")
        .Add(kLegacySystem, "prompt_config", "prompt_timeout", "45")
        .Add(kLegacySystem, "comm_config", "ip_addr", "3232235777");
    ConfigDocument doc;
    ASSERT_TRUE(Open(doc, "prompts.K3X", w.Bytes()).loaded);
    EXPECT_TRUE(LogLines().empty());
    // The dropped columns are checked in the saved file, where they must equal the template's
    // values.
    const std::string saved = folder_.File("prompts.tw4");
    ASSERT_TRUE(SaveConfigFile(doc, saved, test::TestServices()));
    for (const char* column : {"prompt_mode", "prompts_in_use", "prompt_msg_1", "prompt_timeout"}) {
        SCOPED_TRACE(column);
        const std::string query = std::string("SELECT ") + column + " FROM prompt_config";
        EXPECT_EQ(test::QueryOne(saved, query), test::QueryOne(test::TemplatePath(), query));
    }
    // The Communications directory's own columns still import.
    EXPECT_EQ(test::QueryOne(saved, "SELECT ip_addr FROM comm_config"), "192.168.1.1");
}

TEST_F(K3XImportTest, DensityWordsAndReferenceDensity) {
    // Product 0: table 07 (no units change), then ref_dens into the expansion.
    // Product 1: table 12 sets the units. Product 2: table 19 and code 419.
    K3XWriter w;
    // dens_units is written as well, but product 0's units are then expected to stay as the
    // template has them, so table 07 is the case that leaves units unchanged.
    w.Add(kLegacySystem, "system_config", "dens_units", "2")
        .Add(kLegacyProduct, "product_config", "api_table", "07", 0)
        .Add(kLegacyProduct, "product_config", "ref_dens", "0.000500", 0)
        .Add(kLegacyProduct, "product_config", "api_table", "12", 1)
        .Add(kLegacyProduct, "product_config", "api_table", "49", 2)
        .Raw(kLegacyProduct, 2, 419, "750.5");
    ConfigDocument doc;
    // The template's values before the import.
    ConfigDocument before;
    ASSERT_TRUE(OpenConfigFile(before, test::TemplatePath(), test::TestServices()).loaded);
    ASSERT_TRUE(Open(doc, "dens.K3X", w.Bytes()).loaded);
    // "07" converts like "7" in the table above, and is stored as 3.
    EXPECT_EQ(Value(doc, "product_config", "api_table", 0), "3");
    EXPECT_EQ(Value(doc, "product_config", "ref_dens_units", 0), Value(before, "product_config", "ref_dens_units", 0));
    // For product 0, ref_dens keeps the template's value; the file's 0.000500 goes to
    // tcoeff_expansion instead.
    EXPECT_EQ(Value(doc, "product_config", "ref_dens", 0), Value(before, "product_config", "ref_dens", 0));
    EXPECT_EQ(Value(doc, "product_config", "tcoeff_expansion", 0), "0.000500");

    EXPECT_EQ(Value(doc, "product_config", "api_table", 1), "4");
    CParam* units = Param(doc, "product_config", "ref_dens_units");
    ASSERT_NE(units, nullptr);
    ASSERT_GE(IndexOfWord(units, "Relative Density"), 0);
    // Table 12 becomes 4 and sets product 1's units to the enum index whose text contains
    // "Relative Density", looked up rather than assumed.
    EXPECT_EQ(Value(doc, "product_config", "ref_dens_units", 1), std::to_string(IndexOfWord(units, "Relative Density")));

    EXPECT_EQ(Value(doc, "product_config", "api_table", 2), "19");
    // Only the first five characters are compared, because the stored text may carry more digits
    // than the file gave.
    EXPECT_EQ(Value(doc, "product_config", "ref_dens", 2).substr(0, 5), "750.5");
    EXPECT_EQ(Value(doc, "product_config", "ref_dens_units", 2), "2");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(K3XImportTest, PartnersNeverImportedLevelsAndLostOptions) {
    const char* never[] = {"clock_entry", "date_entry", "firmware_revision", "mac_address", "max_arms"};
    K3XWriter w;
    // Level 2 here is the level byte of the record, not a value.
    w.Add(kLegacySystem, "alarm_config", "mixrel1_powerfail", "1", 0, 2);
    for (const char* column : never) w.Add(kLegacySystem, "system_config", column, "99");
    // A code whose column the lists do not hold.
    const int bayB = K3XWriter::Code(kLegacySystem, "alarm_config", "bayB_excess_arms");
    ConfigDocument before;
    ASSERT_TRUE(OpenConfigFile(before, test::TemplatePath(), test::TestServices()).loaded);
    ConfigDocument doc;
    std::string bytes = w.Bytes();
    ASSERT_TRUE(Open(doc, "alarm.K3X", bytes).loaded);
    EXPECT_EQ(Value(doc, "alarm_config", "mixrel1_powerfail"), "1");
    // Only mixrel1 is in the file, yet its partner mixrel2 is stored with the same value.
    EXPECT_EQ(Value(doc, "alarm_config", "mixrel2_powerfail"), "1");
    EXPECT_EQ(Param(doc, "alarm_config", "mixrel1_powerfail")->GetStoredSecurityLevel(), 2);
    // Level 2 as stored is shown to the user as "Level 3".
    EXPECT_EQ(SecurityLevelNames[2], "Level 3");
    for (const char* column : never)
        if (Param(doc, "system_config", column)) {
            EXPECT_EQ(Value(doc, "system_config", column), Value(before, "system_config", column)) << column;
        }

    {
        // A column the template hides stays hidden whatever level the file gives.
        const std::string hiddenTemplate = folder_.File("hidden.dat");
        // A copy of the template in which the column's var_security is 6, opened through
        // services.templatePath.
        test::CopyFile(test::TemplatePath(), hiddenTemplate);
        test::ExecSql(hiddenTemplate, "UPDATE var_columns SET var_security = 6 WHERE var_columns_id = " +
                                          std::to_string(test::TemplateDictionary().GetColumnId("alarm_config",
                                                                                                "mixrel1_powerfail")));
        K3XWriter hidden;
        hidden.Add(kLegacySystem, "alarm_config", "mixrel1_powerfail", "1", 0, 2);
        const std::string path = folder_.File("hidden.K3X");
        WriteBytes(path, hidden.Bytes());
        DocumentServices services = test::TestServices();
        services.templatePath = hiddenTemplate;
        ConfigDocument hiddenDoc;
        ASSERT_TRUE(OpenConfigFile(hiddenDoc, path, services).loaded);
        // The file asks for level 2, but the column keeps level 5, and the value is still
        // imported.
        EXPECT_EQ(Param(hiddenDoc, "alarm_config", "mixrel1_powerfail")->GetStoredSecurityLevel(), 5);
        EXPECT_EQ(Value(hiddenDoc, "alarm_config", "mixrel1_powerfail"), "1");
    }

    // The template's alarm lists no longer hold this column.
    ASSERT_EQ(Param(doc, "alarm_config", "bayB_excess_arms"), nullptr);
    {
        log_.ClearErrorLines();
        K3XWriter lost;
        // Written raw with the code found above, because Add would look up the column again.
        lost.Raw(kLegacySystem, 0, bayB, "1");
        ConfigDocument again;
        ASSERT_TRUE(Open(again, "lost.K3X", lost.Bytes()).loaded);
        // With no column known, the log names the file's section and instance ("SYSTEM 0") and
        // gives the bare code in place of a parameter name.
        EXPECT_EQ(LogLines(), std::vector<std::string>{"Directory SYSTEM 0 - Parameter " + std::to_string(bayB) +
                                                       " - Value (1) option no longer available"});
    }
}

TEST_F(K3XImportTest, RowsReachTheSavedFile) {
    K3XWriter w;
    // The bay section and section 7 land in bay_config rows 1 and 2.
    w.Add(kLegacyBays, "bay_config", "bay_name", "EAST")
        .Add(7, "bay_config", "bay_name", "WEST");
    // Recipe 1 with 24 injectors of three values, then recipe 2's first injector.
    for (int recipe = 0; recipe < 2; ++recipe) {
        // recipe_used is written before each recipe's injectors.
        w.Add(kLegacyRecipe, "recipe_config", "recipe_used", "1");
        for (int j = 0; j < (recipe == 0 ? 24 : 1); ++j) {
            // inj_vol is recipe * 100 + j + 1: recipe 1's 24th injector gets 24, and recipe 2's
            // first gets 101.
            w.Add(kLegacyRecipe, "recipe_inj_config", "inj_vol", std::to_string(recipe * 100 + j + 1))
                .Add(kLegacyRecipe, "recipe_inj_config", "inj_rate", "2")
                .Add(kLegacyRecipe, "recipe_inj_config", "inj_prods", "1");
        }
    }
    ConfigDocument doc;
    const std::string path = folder_.File("rows.K3X");
    WriteBytes(path, w.Bytes());
    // The import only reads: a write-protected file imports.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    DocumentServices services = test::TestServices();
    services.errorLogKey = this;
    ASSERT_TRUE(OpenConfigFile(doc, path, services).loaded);
    EXPECT_TRUE(LogLines().empty());

    const std::string saved = folder_.File("rows.tw4");
    ASSERT_TRUE(SaveConfigFile(doc, saved, services));
    // Checked in the saved file, so the rows must reach SaveConfigFile, not only the document in
    // memory.
    EXPECT_EQ(test::QueryOne(saved, "SELECT bay_name FROM bay_config WHERE bay_config_id = 1"), "EAST");
    EXPECT_EQ(test::QueryOne(saved, "SELECT bay_name FROM bay_config WHERE bay_config_id = 2"), "WEST");
    // The saved value is a real, so 24 reads back as "24.0".
    EXPECT_EQ(test::QueryOne(saved, "SELECT inj_vol FROM recipe_inj_config WHERE recipe_inj_config_id = 24"), "24.0");
    // By the saved ids, recipe 2's first injector is row 45. Row 25 gets nothing from the file and
    // keeps the template's value.
    EXPECT_EQ(test::QueryOne(saved, "SELECT inj_vol FROM recipe_inj_config WHERE recipe_inj_config_id = 45"), "101.0");
    EXPECT_EQ(test::QueryOne(saved, "SELECT inj_vol FROM recipe_inj_config WHERE recipe_inj_config_id = 25"),
              test::QueryOne(test::TemplatePath(), "SELECT inj_vol FROM recipe_inj_config WHERE recipe_inj_config_id = 25"));
}

// A text no edit dialog would take is left out and said, so the save never
// writes a file the program refuses to read.
TEST_F(K3XImportTest, AValueWithAControlCharacterIsLeftOutAndSaid) {
    K3XWriter w;
    // An escape sequence inside the first bay's name, followed by a clean second bay, so one
    // rejected record does not stop the rest.
    w.Add(kLegacyBays, "bay_config", "bay_name", "EA\x1b[2JST").Add(7, "bay_config", "bay_name", "WEST");
    ConfigDocument doc;
    ASSERT_TRUE(Open(doc, "esc.K3X", w.Bytes()).loaded);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // The line has to start with the directory and parameter and name the reason; the display name
    // in between is not checked.
    EXPECT_EQ(lines[0].rfind("Directory bay_config - Parameter ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("is not kept: Please enter no control characters."), std::string::npos) << lines[0];

    const std::string saved = folder_.File("esc.tw4");
    DocumentServices services = test::TestServices();
    ASSERT_TRUE(SaveConfigFile(doc, saved, services));
    EXPECT_EQ(test::QueryOne(saved, "SELECT bay_name FROM bay_config WHERE bay_config_id = 2"), "WEST");
    // The rejected bay keeps the template's name in the saved file.
    EXPECT_EQ(test::QueryOne(saved, "SELECT bay_name FROM bay_config WHERE bay_config_id = 1"),
              test::QueryOne(test::TemplatePath(), "SELECT bay_name FROM bay_config WHERE bay_config_id = 1"));
    ConfigDocument reopened;
    // Reopening the saved file is the actual check that nothing unreadable was written.
    EXPECT_TRUE(OpenConfigFile(reopened, saved, services).loaded) << ::testing::PrintToString(messages_.Texts());
}

// A value is checked as the file gives it before it is stored, as a pull
// checks a reply: what no dialog would take for its parameter is left out
// and said, a whole number beyond the limits is kept and said, a number is
// stored with the digits the file gives.
TEST_F(K3XImportTest, ValuesAreCheckedAsTheFileGivesThem) {
    struct Case {
        const char* table;
        const char* column;
        int section;
        const char* text;
        const char* stored;  // nullptr: the template's value stays
        const char* line;    // the end of the log line, or nullptr for none
    };
    // A fraction, trailing letters, an exponent or hex make an integer invalid, while a leading
    // space is accepted. A k_factor keeps the digits as the file writes them, negatives included,
    // and drops trailing text after a number.
    const Case cases[] = {
        {"arm_config", "permissive_timeout", kLegacyArm, "7.5", nullptr, "Value (7.5) is not kept: Value not valid"},
        {"arm_config", "permissive_timeout", kLegacyArm, "3000000000", "3000000000",
         "Value (3000000000) is kept but lies outside the limits 0 to 999"},
        {"arm_config", "permissive_timeout", kLegacyArm, "12abc", nullptr, "Value (12abc) is not kept: Value not valid"},
        {"arm_config", "permissive_timeout", kLegacyArm, "1e3", nullptr, "Value (1e3) is not kept: Value not valid"},
        {"arm_config", "permissive_timeout", kLegacyArm, "0x10", nullptr, "Value (0x10) is not kept: Value not valid"},
        {"arm_config", "permissive_timeout", kLegacyArm, " 42", "42", nullptr},
        {"meter_config", "k_factor", kLegacyMeter, "1.00000001", "1.00000001", nullptr},
        {"meter_config", "k_factor", kLegacyMeter, "abc", nullptr, "Value (abc) is not kept: Value not valid"},
        {"meter_config", "k_factor", kLegacyMeter, "1.1234567", "1.1234567", nullptr},
        {"meter_config", "k_factor", kLegacyMeter, "0.0000001", "0.0000001", nullptr},
        {"meter_config", "k_factor", kLegacyMeter, "-5", "-5", "Value (-5) is kept but lies outside the limits 0 to 99999"},
        {"meter_config", "k_factor", kLegacyMeter, "2.5 gal", "2.5", nullptr},
        // Every digit of the double 1 + 2^-30: more than its shortest text.
        {"meter_config", "k_factor", kLegacyMeter, "1.000000000931322574615478515625", "1.000000000931322574615478515625",
         nullptr},
    };
    ConfigDocument before;
    ASSERT_TRUE(OpenConfigFile(before, test::TemplatePath(), test::TestServices()).loaded);
    // Each value goes to its own arm or meter, so that none overwrites another.
    K3XWriter w;
    // Next free instance for each section: arm cases take arms 0 to 5, and meter cases take meters
    // 0 to 6 in the order listed.
    int instance[2] = {0, 0};
    std::vector<int> slots;
    for (const Case& c : cases) {
        // The section decides which counter to use: index 0 for arms, index 1 for meters.
        int& next = instance[c.section == kLegacyArm ? 0 : 1];
        slots.push_back(next);
        w.Add(c.section, c.table, c.column, c.text, next++);
    }
    ConfigDocument doc;
    ASSERT_TRUE(Open(doc, "checked.K3X", w.Bytes()).loaded);
    const std::vector<std::string> lines = LogLines();
    size_t expectedLines = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        // The template's value at the same instance is what a rejected text must leave in place.
        const std::string kept = Value(before, c.table, c.column, slots[i]);
        EXPECT_EQ(Value(doc, c.table, c.column, slots[i]), c.stored ? std::string(c.stored) : kept);
        if (!c.line) continue;
        ++expectedLines;
        const std::string start = std::string("Directory ") + c.table + " - Parameter " +
                                  Param(doc, c.table, c.column)->GetDisplayName() + " - ";
        // Each expected line must appear exactly once; the size check after the loop rules out
        // extra lines.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), start + c.line), 1) << ::testing::PrintToString(lines);
    }
    EXPECT_EQ(lines.size(), expectedLines) << ::testing::PrintToString(lines);

    // The kept values reach the saved file as the file gave them.
    const std::string saved = folder_.File("checked.tw4");
    ASSERT_TRUE(SaveConfigFile(doc, saved, test::TestServices())) << ::testing::PrintToString(messages_.Texts());
    // Meter 0's value is in meter_config row 1, and quote() shows it as stored.
    EXPECT_EQ(test::QueryOne(saved, "SELECT quote(k_factor) FROM meter_config WHERE meter_config_id = 1"), "1.00000001");
    // The long k_factor case is the seventh meter case, so it is meter 6 and row 7. 1073741824 is
    // 2^30, so the query compares against the exact double.
    EXPECT_EQ(test::QueryOne(saved, "SELECT k_factor = 1 + 1.0 / 1073741824 FROM meter_config WHERE meter_config_id = 7"),
              "1");
}

// A security level the program does not know is said and leaves the
// parameter's own; so is a header station address no controller answers to.
TEST_F(K3XImportTest, LevelsAndStationAddressesOutsideTheirRangeAreSaid) {
    ConfigDocument before;
    ASSERT_TRUE(OpenConfigFile(before, test::TemplatePath(), test::TestServices()).loaded);
    // The level the template gives terminal_number, which every out-of-range level must leave
    // unchanged.
    const int own = Param(before, "system_config", "terminal_number")->GetStoredSecurityLevel();
    // Values just past both ends of 0..5, plus the extremes the level byte can hold.
    for (const int level : {127, 6, -128, -1}) {
        SCOPED_TRACE(level);
        log_.ClearErrorLines();
        K3XWriter w;
        w.Add(kLegacySystem, "system_config", "terminal_number", "12", 0, level);
        ConfigDocument doc;
        ASSERT_TRUE(Open(doc, "level.K3X", w.Bytes()).loaded);
        const CParam* p = Param(doc, "system_config", "terminal_number");
        // The value is still imported when the level is rejected.
        EXPECT_EQ(Value(doc, "system_config", "terminal_number"), "12");
        EXPECT_EQ(p->GetStoredSecurityLevel(), own);
        EXPECT_EQ(LogLines(), std::vector<std::string>{"Directory system_config - Parameter " + p->GetDisplayName() +
                                                       " - Security level " + std::to_string(level) +
                                                       " is no level (0 to 5); the parameter keeps its own"});
    }
    // The values just below and just above 1..99. The header is otherwise the writer's default, so
    // the station line is the only one logged.
    for (const int station : {0, 100}) {
        SCOPED_TRACE(station);
        log_.ClearErrorLines();
        K3XWriter w;
        w.station = station;
        ConfigDocument doc;
        ASSERT_TRUE(Open(doc, "station.K3X", w.Bytes()).loaded);
        EXPECT_EQ(LogLines(), std::vector<std::string>{"The header's station address " + std::to_string(station) +
                                                       " is no station address (1 to 99); no controller is dialled "
                                                       "until one is set in Document Options."});
    }
}

TEST_F(K3XImportTest, CommunicationLogNamesTheSteps) {
    const std::string logPath = folder_.File("comm.log");
    // CommLog is a single shared instance. Opening it here and closing it before the log file is
    // read keeps its contents complete for the check.
    ASSERT_TRUE(CommLog::Instance().Open(logPath));
    ConfigDocument doc;
    const std::string path = folder_.File("log.K3X");
    WriteBytes(path, K3XWriter().Bytes());
    EXPECT_TRUE(OpenConfigFile(doc, path, test::TestServices()).loaded);
    CommLog::Instance().Close();
    const std::string text = test::FileBytes(logPath);
    // The three steps have to appear together and in this order, each framed by CRLF and two tabs.
    const std::string expected = "\r\n\t\tDEBUG: Opening the file " + path + "\r\n" +
                                 "\r\n\t\tDEBUG: Getting values from LookUp Table\r\n" +
                                 "\r\n\t\tDEBUG: Closing the file " + path + "\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(K3XImportTest, RandomRecordsImportWithoutFault) {
    // A fixed seed, so every run builds the same 3000 records.
    std::mt19937 random(20);
    K3XWriter w;
    w.withIp = true;
    for (int i = 0; i < 3000; ++i) {
        std::string value;
        // Lengths go up to 44, so some values are longer than the 40-byte field and get cut by
        // PutText.
        const int length = static_cast<int>(random() % 45);
        for (int k = 0; k < length; ++k) value.push_back(static_cast<char>(random() % 256));
        // Sections -1 to 8 and instances -5 to 54 reach past the valid values at both ends.
        const int section = static_cast<int>(random() % 10) - 1;
        const int instance = static_cast<int>(random() % 60) - 5;
        // One code in four is any 32-bit value, which may be negative after the cast; the rest are
        // 0 to 999.
        const int code = random() % 4 == 0 ? static_cast<int>(random()) : static_cast<int>(random() % 1000);
        w.Raw(section, instance, code, value, static_cast<int>(random() % 256) - 128);
    }
    ConfigDocument doc;
    // Only loading is checked here: the random values must not stop the import or crash it.
    EXPECT_TRUE(Open(doc, "random.K3X", w.Bytes()).loaded);
}

}  // namespace
}  // namespace ferrolyn
