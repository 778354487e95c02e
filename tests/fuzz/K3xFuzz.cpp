// The previous generation's configuration file (".K3X"), imported into a
// configuration document that is then saved and opened again.
#include "FuzzTargets.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "DocumentTestSupport.h"
#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "document/ConfigSave.h"
#include "document/K3XImport.h"
#include "model/LegacyCodeTables.h"
#include "platform/Cp1252.h"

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

// The first slot whose value differs, as "directory column slot: a / b".
std::string FirstDifference(const ConfigDocument& a, const ConfigDocument& b) {
    const auto& x = a.Directories();
    const auto& y = b.Directories();
    if (x.size() != y.size()) return "another number of directories";
    for (std::size_t d = 0; d < x.size(); ++d) {
        if (x[d]->GetSubdirectoryCount() != y[d]->GetSubdirectoryCount()) return "another tree";
        for (int s = 0; s < x[d]->GetSubdirectoryCount(); ++s) {
            const CParam* p = x[d]->GetSubdirectory(s)->GetFirstParam();
            const CParam* q = y[d]->GetSubdirectory(s)->GetFirstParam();
            for (; p && q; p = p->GetNext(), q = q->GetNext()) {
                for (int n = 0; n < p->GetSlotCount() && n < q->GetSlotCount(); ++n)
                    if (p->GetValue(n) != q->GetValue(n))
                        return x[d]->DisplayName() + " " + p->ColumnName() + " " + std::to_string(n) + ": '" +
                               p->GetValue(n) + "' / '" + q->GetValue(n) + "'";
            }
        }
    }
    return {};
}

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

    // Imported, the document is saved and opened again; saved once more, it
    // opens with the same values. (The first save may write a value in the
    // database's own form: "3.000000" comes back as 3.0.)
    const std::string path = ScratchFile("fuzz.K3X");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const DocumentServices services = test::TestServices();
    ConfigDocument imported;
    if (!OpenConfigFile(imported, path, services).loaded) return;
    ConfigDocument first, second;
    const std::string saved = ScratchFile("fuzz.TW4");
    if (!SaveConfigFile(imported, saved, services)) return Broken("k3x", "the imported document cannot be saved");
    if (!OpenConfigFile(first, saved, services).loaded) return Broken("k3x", "the saved document is refused");
    if (!SaveConfigFile(first, saved, services)) return Broken("k3x", "the opened document cannot be saved");
    if (!OpenConfigFile(second, saved, services).loaded) return Broken("k3x", "the document saved again is refused");
    if (const std::string d = FirstDifference(first, second); !d.empty())
        Broken("k3x", "the saved document reads back differently: " + d);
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
    return seeds;
}

}  // namespace ferrolyn::fuzz
