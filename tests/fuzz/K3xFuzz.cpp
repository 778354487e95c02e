// The previous generation's configuration file (".K3X"), imported into a
// configuration document that is then saved and opened again.
#include "FuzzTargets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <unordered_set>

#include "DocumentTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "document/ConfigSave.h"
#include "document/K3XImport.h"
#include "model/LegacyCodeTables.h"
#include "platform/Cp1252.h"
#include "platform/NumberParse.h"

namespace ferrolyn::fuzz {

namespace {

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::string& utf8, std::size_t size) {
    std::string field = Utf8ToCp1252(utf8).substr(0, size);
    field.resize(size, '\0');
    out += field;
}

// The file as the previous generation writes it.
std::string WriteK3x(const K3XHeader& h, const std::vector<K3XRecord>& records) {
    std::string out(74, '\0');
    Put32(out, static_cast<std::uint32_t>(h.portIndex));
    Put32(out, static_cast<std::uint32_t>(h.stationAddress));
    if (h.hasIpAddress) Put32(out, h.ipAddress);
    for (std::int32_t a : h.armAddresses) Put32(out, static_cast<std::uint32_t>(a));
    Put32(out, static_cast<std::uint32_t>(h.protocol));
    Put32(out, 0);
    PutText(out, h.title, kK3XTextField);
    PutText(out, h.secondText, kK3XTextField);
    for (const K3XRecord& r : records) {
        Put32(out, static_cast<std::uint32_t>(r.section));
        Put32(out, static_cast<std::uint32_t>(r.instance));
        Put32(out, static_cast<std::uint32_t>(r.code));
        PutText(out, r.value, kK3XValueField);
        out.push_back(static_cast<char>(static_cast<signed char>(r.level)));
        out.push_back('\0');
    }
    return out;
}

bool SameHeader(const K3XHeader& a, const K3XHeader& b) {
    return a.headerSize == b.headerSize && a.portIndex == b.portIndex && a.stationAddress == b.stationAddress &&
           a.hasIpAddress == b.hasIpAddress && a.ipAddress == b.ipAddress &&
           std::memcmp(a.armAddresses, b.armAddresses, sizeof a.armAddresses) == 0 && a.protocol == b.protocol &&
           a.title == b.title && a.secondText == b.secondText;
}

bool SameRecords(const std::vector<K3XRecord>& a, const std::vector<K3XRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].section != b[i].section || a[i].instance != b[i].instance || a[i].code != b[i].code ||
            a[i].value != b[i].value || a[i].level != b[i].level)
            return false;
    return true;
}

bool HasReplacement(const std::string& text) { return text.find("\xEF\xBF\xBD") != std::string::npos; }

// The database keeps a number in its own form ("3.000000" comes back as
// "3.0"); a digit lost is another double.
bool SameValue(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const auto x = ParseNumber<double>(a), y = ParseNumber<double>(b);
    return x && y && *x == *y;
}

// Every parameter slot's value and every parameter's level, in tree order.
// The row subdirectories of a directory share one list: each parameter is
// visited once.
template <typename Visit>
void EachParam(ConfigDocument& doc, Visit visit) {
    std::unordered_set<const CParam*> seen;
    for (const auto& dir : doc.Directories())
        for (int s = 0; s < dir->GetSubdirectoryCount(); ++s)
            for (CParam* p = dir->GetSubdirectory(s)->GetFirstParam(); p; p = p->GetNext())
                if (seen.insert(p).second) visit(*dir, *p);
}

// The first value, level or link setting that differs, as "directory
// column slot: a / b", or "" when none does.
std::string FirstDifference(ConfigDocument& a, ConfigDocument& b) {
    std::vector<std::pair<const CDirBase*, const CParam*>> x;
    // The file keeps one level per column: a file that gives one arm's
    // column another level than the next arm's cannot be kept as it is.
    std::map<int, std::set<int>> levels;
    EachParam(a, [&](const CDirectory& d, const CParam& p) {
        x.emplace_back(&d, &p);
        levels[static_cast<int>(p.GetId())].insert(p.GetSecurityLevel());
    });
    std::size_t i = 0;
    std::string found;
    EachParam(b, [&](const CDirectory&, const CParam& q) {
        if (!found.empty()) return;
        if (i >= x.size()) {
            found = "another tree";
            return;
        }
        const auto& [owner, p] = x[i++];
        const auto* d = static_cast<const CDirectory*>(owner);
        const std::string dir = d->DisplayName();
        // A directory of one row of its table (an arm, a meter, a bay)
        // saves only that row of its parameters.
        const bool allRows = d->GetMaxRows() == d->GetSubdirectoryCount() && d->TableName() != "bay_config";
        if (p->ColumnName() != q.ColumnName() || p->GetSlotCount() != q.GetSlotCount()) {
            found = "another tree";
            return;
        }
        for (int n = 0; n < p->GetSlotCount() && found.empty(); ++n)
            if ((allRows || n == d->GetCurrentRow()) && !SameValue(p->GetValue(n), q.GetValue(n)))
                found = dir + " " + p->ColumnName() + " " + std::to_string(n) + ": '" + p->GetValue(n) + "' / '" +
                        q.GetValue(n) + "'";
        // The level a save writes: a column without one is saved at 0.
        if (found.empty() && levels[static_cast<int>(p->GetId())].size() == 1 &&
            p->GetSecurityLevel() != q.GetSecurityLevel())
            found = dir + " " + p->ColumnName() + " level: " + std::to_string(p->GetSecurityLevel()) + " / " +
                    std::to_string(q.GetSecurityLevel());
    });
    if (found.empty() && i != x.size()) found = "another tree";
    if (!found.empty()) return found;
    if (a.GetStationAddress() != b.GetStationAddress() || a.GetIPAddress() != b.GetIPAddress() ||
        a.GetProtocolType() != b.GetProtocolType() || a.GetPortIndex() != b.GetPortIndex())
        return "another link setting";
    for (int arm = 0; arm < kArmSlots; ++arm)
        if (a.GetArmAddress(arm) != b.GetArmAddress(arm)) return "another address of arm " + std::to_string(arm + 1);
    return {};
}

// The template's document, opened once: every input is imported into it
// from the same state, so an input found by a run fails again alone. An
// open per input (and a second save and open) made the target run at one
// input in several seconds under the sanitizers.
class TemplateState {
public:
    explicit TemplateState(const DocumentServices& services) {
        ok_ = OpenConfigFile(doc_, services.templatePath, services).loaded;
        if (!ok_) return;
        doc_.ReleaseLink();
        EachParam(doc_, [&](const CDirectory&, const CParam& p) {
            for (int n = 0; n < p.GetSlotCount(); ++n) values_.push_back(p.GetValue(n));
            levels_.push_back(p.GetStoredSecurityLevel());
        });
        port_ = doc_.GetPortIndex();
        station_ = doc_.GetStationAddress();
        ip_ = doc_.GetIPAddress();
        protocol_ = doc_.GetProtocolType();
        for (int arm = 0; arm < kArmSlots; ++arm) arms_[arm] = doc_.GetArmAddress(arm);
        serial_ = doc_.SerialSettings();
    }
    bool ok() const { return ok_; }

    // The document as the template left it.
    // The first value the import changed that no record of the file gives
    // as its text or its first word, as "directory column slot: value", or
    // "" when there is none. A column whose value is a code the import
    // renumbers, or a number it makes an address of, is not compared.
    std::string UnsaidChange(ConfigDocument& doc, const std::set<std::string>& said) {
        static const std::set<std::string> converted = {
            "api_table", "inj_api_table", "comm_protocol", "ref_dens_units", "inj_dens_units",
            "ip_addr",   "netmask",       "gateway",       "dns_server",     "network_printer"};
        std::size_t v = 0;
        std::string found;
        EachParam(doc, [&](const CDirectory& d, const CParam& p) {
            for (int n = 0; n < p.GetSlotCount(); ++n) {
                const std::string& before = values_[v++];
                if (!found.empty() || p.GetValue(n) == before || converted.count(p.ColumnName()) ||
                    said.count(p.GetValue(n)))
                    continue;
                found = d.DisplayName() + " " + p.ColumnName() + " " + std::to_string(n) + ": '" + p.GetValue(n) + "'";
            }
        });
        return found;
    }

    ConfigDocument& Fresh() {
        std::size_t v = 0, l = 0;
        EachParam(doc_, [&](const CDirectory&, CParam& p) {
            for (int n = 0; n < p.GetSlotCount(); ++n) p.SetValue(values_[v++], n);
            p.SetSecurityLevel(levels_[l++]);
        });
        doc_.PortIndex(port_);
        doc_.StationAddress(station_);
        doc_.SetIPAddress(ip_);
        doc_.ProtocolType(protocol_);
        for (int arm = 0; arm < kArmSlots; ++arm) doc_.ArmAddress(arm, arms_[arm]);
        doc_.SetSerialSettings(serial_);
        return doc_;
    }

private:
    ConfigDocument doc_;
    bool ok_ = false;
    std::vector<std::string> values_;
    std::vector<int> levels_;
    int port_ = 0, station_ = 0, protocol_ = 0;
    uint32_t ip_ = 0;
    std::array<int, kArmSlots> arms_{};
    std::string serial_;
};

}  // namespace

void RunK3x(const std::uint8_t* data, std::size_t size) {
    QuietMessages();
    const std::vector<unsigned char> bytes(data, data + size);
    K3XReader reader;
    std::string error;
    if (!reader.Parse(bytes, "fuzz.K3X", error)) return;
    // The header and records read, written again as such a file, read the
    // same (texts pass through the file's character set).
    const std::string written = WriteK3x(reader.Header(), reader.Records());
    K3XReader again;
    if (!again.Parse(std::vector<unsigned char>(written.begin(), written.end()), "fuzz.K3X", error))
        return Broken("k3x", "the header and records read, written again, are refused: " + error);
    // A byte the character set lacks reads as U+FFFD, which has no byte to
    // go back to: such a file only has to read the same from then on.
    bool lossless = !HasReplacement(reader.Header().title) && !HasReplacement(reader.Header().secondText);
    for (const K3XRecord& r : reader.Records()) lossless = lossless && !HasReplacement(r.value);
    if (WriteK3x(again.Header(), again.Records()) != written ||
        (lossless && (!SameHeader(again.Header(), reader.Header()) || !SameRecords(again.Records(), reader.Records()))))
        return Broken("k3x", "the header and records read, written again, read differently");

    // Imported, the document is saved and opened again: it holds what was
    // imported, every value, level and link setting.
    const std::string path = ScratchFile("fuzz.K3X");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const DocumentServices services = test::TestServices();
    static TemplateState state(services);
    if (!state.ok()) return Broken("k3x", "the template cannot be opened");
    ConfigDocument& imported = state.Fresh();
    std::string title;
    if (!ImportK3XFile(imported, path, services, title)) return;
    // What the import kept is what the file says, to the character: a
    // number read as far as it looks like one ("7.5" as 7), rounded to six
    // places or cut to 32 bits is another value than the file's.
    std::set<std::string> said;
    for (const K3XRecord& r : reader.Records()) {
        said.insert(r.value);
        const std::size_t start = r.value.find_first_not_of(" \t");
        if (start != std::string::npos) said.insert(r.value.substr(start, r.value.find_first_of(" \t", start) - start));
    }
    if (const std::string d = state.UnsaidChange(imported, said); !d.empty())
        return Broken("k3x", "the import keeps a value no record gives: " + d);
    imported.DeriveArmLayout();
    const std::string saved = ScratchFile("fuzz.TW4");
    if (!SaveConfigFile(imported, saved, services)) return Broken("k3x", "the imported document cannot be saved");
    ConfigDocument reopened;
    if (!OpenConfigFile(reopened, saved, services).loaded) return Broken("k3x", "the saved document is refused");
    if (const std::string d = FirstDifference(imported, reopened); !d.empty())
        Broken("k3x", "the saved document reads back differently from the imported one: " + d);
}

std::vector<Bytes> K3xSeeds() {
    K3XHeader h;
    h.stationAddress = 1;
    h.protocol = 1;
    for (int i = 0; i < 5; ++i) h.armAddresses[i] = i + 2;
    h.title = "Plant";
    h.secondText = "Second";
    // A few real program codes of the configuration sections.
    std::vector<K3XRecord> records;
    for (int section = 0; section < kLegacySectionCount; ++section) {
        const LegacyCodeSection& s = LegacyCodeTables[section];
        for (std::size_t i = 0; i + 1 < s.RecordCount() && i < 6; ++i)
            records.push_back({section, 0, s.records[i].code, std::to_string(i + 1), -1});
    }
    std::vector<Bytes> seeds;
    seeds.push_back(ToBytes(WriteK3x(h, records)));
    h.hasIpAddress = true;
    h.headerSize = kK3XLongHeader;
    h.ipAddress = 0xC0A80001;
    records.resize(std::min<std::size_t>(records.size(), 4));
    seeds.push_back(ToBytes(WriteK3x(h, records)));
    // A terminal name holding ESC: the import must leave it out, or the
    // saved file would be refused for its control character.
    records.clear();
    for (int section = 0; section < kLegacySectionCount; ++section)
        if (std::string(LegacyCodeTables[section].name) == "SYSTEM") records.push_back({section, 0, 106, "North\x1bGate", -1});
    seeds.push_back(ToBytes(WriteK3x(h, records)));
    // Numbers a whole-number or a real parameter must keep as the file
    // gives them, or leave out: never 7 of "7.5" nor 1.123457 of "1.1234567".
    records.clear();
    const auto code = [](int section, const char* table, const char* column) {
        const LegacyCodeSection& s = LegacyCodeTables[section];
        for (std::size_t i = 0; i + 1 < s.RecordCount(); ++i)
            if (std::string(s.records[i].tableName) == table && std::string(s.records[i].columnName) == column)
                return s.records[i].code;
        return 0;
    };
    const int timeout = code(kLegacyArm, "arm_config", "permissive_timeout");
    const int kFactor = code(kLegacyMeter, "meter_config", "k_factor");
    for (const auto& [instance, text] : std::vector<std::pair<int, std::string>>{
             {0, "7.5"}, {1, "3000000000"}, {2, "12abc"}, {3, "1e3"}, {4, " 42"}})
        records.push_back({kLegacyArm, instance, timeout, text, 0});
    for (const auto& [instance, text] : std::vector<std::pair<int, std::string>>{
             {0, "1.1234567"}, {1, "0.0000001"}, {2, "1.00000001"}, {3, "abc"}})
        records.push_back({kLegacyMeter, instance, kFactor, text, 0});
    seeds.push_back(ToBytes(WriteK3x(h, records)));
    return seeds;
}

}  // namespace ferrolyn::fuzz
