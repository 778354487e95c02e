#pragma once
// Import of a previous-generation configuration file (".K3X"): a fixed
// header with the link settings and two texts, then 54-byte records that
// name each value by menu section, instance and program code. Program codes
// become columns through LegacyCodeTables; values whose coding changed
// between generations are converted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/DocumentServices.h"

namespace ferrolyn {

class ConfigDocument;
class Dictionary;

constexpr int kK3XShortHeader = 176;
constexpr int kK3XLongHeader = 180;  // carries an IP address
constexpr int kK3XRecordSize = 54;
constexpr int kK3XTextField = 33;
constexpr int kK3XValueField = 40;
// The previous generation's whole configuration is some twenty thousand
// records (about 1 MB); the bound only limits what a damaged file costs.
constexpr size_t kMaxK3XBytes = 8u << 20;

// The columns the import treats specially, by var_columns id (0 when the
// dictionary lacks one).
struct K3XColumns {
    explicit K3XColumns(const Dictionary& dictionary);
    int apiTable = 0, refDens = 0, refDensUnits = 0, tcoeffExpansion = 0;
    int injApiTable = 0, injDensUnits = 0;
    int commProtocol = 0;
    int densUnits = 0;
    int clockEntry = 0, dateEntry = 0, firmwareRevision = 0, macAddress = 0, maxArms = 0;
    int ipAddr = 0, netmask = 0, gateway = 0, dnsServer = 0, networkPrinter = 0;
    int recipeUsed = 0, injVol = 0;
    // Alarm columns whose value is also given to a partner column.
    int alarm[6] = {};
    int alarmPartner[6] = {};
    // Table ids.
    int bayTable = 0, armTable = 0, meterTable = 0, productTable = 0, systemTable = 0;
    int recipeTable = 0, recipeInjTable = 0;
};

// The network address a value text names: the integer part of the number,
// taken as an unsigned 32-bit value; none for a number outside the signed
// and unsigned 32-bit ranges.
std::optional<uint32_t> K3XAddress(std::string_view text);

// The value of a converted code in the current generation's coding.
std::string ConvertK3XCode(const std::string& value, int columnId, const K3XColumns& columns);

// The fixed part of the file.
struct K3XHeader {
    int headerSize = kK3XShortHeader;
    int32_t portIndex = 0;
    int32_t stationAddress = 0;
    bool hasIpAddress = false;
    uint32_t ipAddress = 0;
    int32_t armAddresses[5] = {};  // arms 2 to 6
    int32_t protocol = 0;
    std::string title;       // UTF-8
    std::string secondText;  // UTF-8
};

struct K3XRecord {
    int32_t section = 0;
    int32_t instance = 0;
    int32_t code = 0;
    std::string value;  // UTF-8
    int level = -1;     // signed byte
};

// Reads the whole file (a regular file of at most kMaxK3XBytes). False with a
// message for the user when it is refused; the records are kept in file
// order.
class K3XReader {
public:
    bool Read(const std::string& path, std::string& error);
    // The same on the file's bytes; path names the file in messages.
    bool Parse(const std::vector<unsigned char>& bytes, const std::string& path, std::string& error);
    const K3XHeader& Header() const { return header_; }
    const std::vector<K3XRecord>& Records() const { return records_; }

private:
    K3XHeader header_;
    std::vector<K3XRecord> records_;
};

// Fills the document (already holding the template's tree) from the file:
// the header into the link settings and legacy header text, the records into
// the parameter tree, lines for values that cannot be placed into the error
// log under services.errorLogKey. The header's title is handed back in
// title. False when the file was refused (the user has been told); the
// document is then as the template left it.
bool ImportK3XFile(ConfigDocument& document, const std::string& path, const DocumentServices& services,
                   std::string& title);

}  // namespace ferrolyn
