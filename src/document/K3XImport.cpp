/*
 * Imports a previous-generation binary configuration file into a ConfigDocument. K3XReader reads
 * the whole file and checks that its length is a header plus whole records. It then splits the
 * bytes into header fields and fixed-size records, each holding a section, an instance, a code, a
 * value text and a security level. ImportK3XFile copies the header's link settings to the document
 * and hands each record, in file order, to an Importer. The Importer looks the code up in the
 * legacy code tables, finds the directory, screen and parameter, converts codes, addresses and
 * densities, and stores the value with its level. Values that are refused, or kept outside their
 * limits, are gathered in LoadNotes and written out after the last record.
 */
#include "document/K3XImport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "document/ConfigDocument.h"
#include "link/CommSettings.h"
#include "model/Dictionary.h"
#include "model/LegacyCodeTables.h"
#include "model/LoadNotes.h"
#include "model/ValueCodec.h"
#include "model/ValueRules.h"
#include "platform/Cp1252.h"
#include "platform/FileBytes.h"
#include "base/CommLog.h"
#include "base/ErrorLog.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {

// Id of the directories that FindDirectory matches by table name instead of by id.
constexpr int kRootId = 999;
// The highest security level; at the end of Import, a parameter already at this level keeps it.
constexpr int kHiddenLevel = 5;
// A PRODUCT record with this code is handled as product density even though its code-table entry
// has no column.
constexpr int kProductDensityCode = 419;
// Longest header text kept, in bytes.
constexpr int kTextLimit = 32;

int32_t ReadInt32(const unsigned char* p) {
    // Little-endian: byte 0 is the lowest. Example: the bytes 01 00 00 80 give 0x80000001, which
    // reads as -2147483647.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// A narrow text field up to its first NUL, at most limit bytes.
std::string FieldText(const unsigned char* p, size_t size, size_t limit) {
    // The text ends at the first NUL within `size` and is then cut at `limit`. Example: a 40-byte
    // field with no NUL and a limit of 32 keeps 32 bytes. The bytes are converted from
    // Windows-1252 to UTF-8.
    size_t n = 0;
    while (n < size && p[n] != 0) ++n;
    if (n > limit) n = limit;
    return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
}

std::string Printf(const char* format, auto... args) {
    // The first call only measures. The string is then sized to that length, and the second call
    // writes into it with room for the terminator that snprintf adds. A negative result from a bad
    // format gives an empty string.
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// A value's first word, without the blanks before it ("42" of " 42 NA").
std::string FirstWord(const std::string& text) {
    // A value of only blanks, or an empty value, has no first word and gives an empty string.
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    const size_t end = text.find_first_of(" \t", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The number formed by a text's leading digits; 0 when it begins otherwise.
int LeadingDigits(const std::string& text) {
    // A sign or a blank before the digits gives 0 here, whatever ParseLeadingInt32 would make of
    // it.
    if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
    return ParseLeadingInt32(text);
}

const char* SectionName(int section) {
    // Sections 6 and 7 both print as BAYS, and any number outside 0 to 7 prints as DEFAULT.
    static const char* const names[] = {"CONFIG", "SYSTEM", "ARM", "METER", "PRODUCT", "RECIPE", "BAYS", "BAYS"};
    return section >= 0 && section <= 7 ? names[section] : "DEFAULT";
}

// The old code tables' section of a file section, or -1.
int CodeSection(int section) {
    // Sections 0 to 6 index the code tables directly, and section 7 (bay B) uses the kLegacyBays
    // table.
    if (section >= 0 && section <= 6) return section;
    if (section == 7) return kLegacyBays;
    return -1;
}

void LogDebug(const std::string& text) {
    CommLog& log = CommLog::Instance();
    // Written only while the comm log is on.
    if (log.LoggingOn()) log.Write(text);
}

int Column(const Dictionary& d, const char* table, const char* column) {
    const int id = d.GetColumnId(table, column);
    // A name the dictionary lacks gives 0. Every check below reads 0 as "no such column", so that
    // column's special handling is simply skipped.
    return id > 0 ? id : 0;
}

int Table(const Dictionary& d, const char* table) {
    const int id = d.GetTableId(table);
    return id > 0 ? id : 0;
}

// Holds the state that carries from record to record. The recipe and injector row counters and the
// saved density units advance as records arrive, so the results depend on the order of the file.
class Importer {
public:
    Importer(ConfigDocument& doc, const Dictionary& dictionary, const void* logKey)
        : doc_(doc), cols_(dictionary), dictionary_(dictionary), logKey_(logKey) {}

    void Import(const K3XRecord& record);
    // The values left out because no edit dialog would take them, and those
    // kept that no dialog would have given.
    const LoadNotes& Refused() const { return refused_; }
    // Adds a line to the same notes the value checks fill, under a key the caller chooses.
    void Note(const std::string& key, const std::string& line) { refused_.Add(key, line); }

private:
    // A value goes in as a pull would take it: a number beyond its limits is
    // kept (the old controller held it), anything else no edit dialog would
    // take (a control character, a text too long) is left out and said.
    bool Acceptable(const CParam& p, const std::string& value, int slot, const std::string& where) {
        const ValueCheck check = CheckParamValue(p, value);
        if (check.ok) return true;
        if (check.outsideLimits) {
            // Keyed by directory, column and slot, so each slot of a column gets its own note.
            refused_.Add(where + "#" + p.ColumnName() + "#" + std::to_string(slot),
                         "Directory " + where + " - Parameter " + p.GetDisplayName() + " - Value (" + value +
                             ") is kept but lies outside the limits " + FormatLimit(p.GetMinimum()) + " to " +
                             FormatLimit(p.GetMaximum()));
            return true;
        }
        refused_.Add(where + "#" + p.ColumnName() + "#" + std::to_string(slot),
                     "Directory " + where + " - Parameter " + p.GetDisplayName() + " - Value (" + value +
                         ") is not kept: " + check.message);
        return false;
    }

    // A column of the subdirectory's list, else of the directory's other
    // subdirectories (the product screens split these columns between them).
    CParam* FindNear(CDirectory* dir, CSubdirectory* sub, int columnId) const {
        // Column 0 names nothing. The subdirectory's own list is searched first, so a match there
        // wins over a match on another screen.
        if (columnId == 0) return nullptr;
        if (CParam* p = sub->FindParam(static_cast<unsigned>(columnId))) return p;
        for (int n = 0; n < dir->GetSubdirectoryCount(); ++n)
            if (CParam* p = dir->GetSubdirectory(n)->FindParam(static_cast<unsigned>(columnId))) return p;
        return nullptr;
    }

    CDirectory* FindDirectory(int tableId, const std::string& tableName, int row, int section) const {
        // Bay records pick their directory by section: section 7 goes to bay B, and any other
        // section to bay A.
        if (tableId == cols_.bayTable && tableId != 0)
            return section == 7 ? doc_.GetBayBDirectory() : doc_.GetBayADirectory();
        // The old driver prompts (prompt_config) have no directory of their
        // own: the Communications directory lists the new ones under
        // comm_config, and the old values are not theirs.
        for (CDirectory* e = doc_.GetFirstDirectory(); e; e = e->GetNext()) {
            // A directory with row subdirectories takes any row; any other directory matches only
            // when its current row is the record's row. Directories with kRootId match by table
            // name instead, except load_arm_layout.
            if (e->GetId() == tableId && (e->HasRowSubdirectories() || e->GetCurrentRow() == row)) return e;
            if (e->GetId() == kRootId && e->TableName() == tableName && tableName != "load_arm_layout") return e;
        }
        return nullptr;
    }

    void SetWithLevel(CParam* p, const std::string& value, int slot, int level, const std::string& where) {
        // A refused value leaves both the parameter's value and its level unchanged.
        if (!Acceptable(*p, value, slot, where)) return;
        p->SetValue(value, slot);
        TakeLevel(*p, level, where);
    }

    // A level the program knows (0 to 5) replaces the parameter's; any other
    // would read as the lowest, opening the value to every user, so the
    // parameter keeps its own and the line says so.
    void TakeLevel(CParam& p, int level, const std::string& where) {
        if (level >= 0 && level <= kHiddenLevel) {
            p.SetSecurityLevel(level);
            return;
        }
        refused_.Add(where + "#" + p.ColumnName() + "#level",
                     "Directory " + where + " - Parameter " + p.GetDisplayName() + " - Security level " +
                         std::to_string(level) + " is no level (0 to 5); the parameter keeps its own");
    }

    ConfigDocument& doc_;
    K3XColumns cols_;
    const Dictionary& dictionary_;
    const void* logKey_;
    LoadNotes refused_;
    // Recipe row counter. It starts at -1 so that the first recipe_used record makes it row 0.
    int recipeCounter_ = -1;
    // Injector row. It starts at -1 and steps on each inj_vol record. After 24 such steps and
    // three more injector records it jumps 20 rows, as the end of Import shows.
    int injectorRow_ = -1;
    int injectorCount_ = 0;
    int tailCount_ = 0;
    // The last system dens_units value, which a later product density record uses as its units
    // text.
    std::string densUnitsText_;
};

void Importer::Import(const K3XRecord& rec) {
    const int codeSection = CodeSection(rec.section);
    // Sections with no code table are ignored.
    if (codeSection < 0) return;
    const std::string sectionName = SectionName(rec.section);
    const LegacyCodeSection& codes = LegacyCodeTables[codeSection];
    const size_t count = codes.RecordCount();
    if (count == 0) return;
    // A code the section does not hold takes its terminating record.
    const LegacyCodeRecord* found = &codes.records[count - 1];
    for (size_t i = 0; i < count; ++i)
        if (codes.records[i].code == rec.code) {
            found = &codes.records[i];
            break;
        }
    const int c = found->columnId;
    int tableId = found->tableId;
    std::string tableName = found->tableName ? found->tableName : "";
    int group = found->group;
    // A record whose column has gone still names its table (code 419).
    if (tableId == 0 && !tableName.empty()) tableId = Table(dictionary_, tableName.c_str());
    // Code 419 counts as product density only inside the PRODUCT section.
    const bool productDensity = rec.code == kProductDensityCode && sectionName == "PRODUCT";

    // The row starts as the code table's instance. Bay records take row 0 or 1 by section, and
    // arm, meter and product records take the file's instance.
    int row = found->instance;
    if (tableId != 0 && tableId == cols_.bayTable) row = rec.section == 7 ? 1 : 0;
    else if (tableId != 0 && (tableId == cols_.armTable || tableId == cols_.meterTable || tableId == cols_.productTable))
        row = rec.instance;

    // security_config records go to the system table with group 0. system_config groups move up by
    // one, so the two never share group 0.
    if (tableName == "security_config") {
        tableId = cols_.systemTable;
        group = 0;
    } else if (tableName == "system_config") {
        ++group;
    }

    // Records without a column stop here unless they are product density. The clock, date, arm
    // count, firmware revision and MAC address are never imported.
    if (c == 0 && !productDensity) return;
    if (c != 0 && (c == cols_.clockEntry || c == cols_.dateEntry || c == cols_.maxArms || c == cols_.firmwareRevision ||
                   c == cols_.macAddress))
        return;

    CDirectory* e = FindDirectory(tableId, tableName, row, rec.section);
    if (!e) return;

    // Each recipe_used record opens the next recipe row, and the other recipe records go to the
    // current row. The counter stops rising once it is past the directory's subdirectory count.
    if (e->GetId() == cols_.recipeTable && cols_.recipeTable != 0) {
        if (c == cols_.recipeUsed && recipeCounter_ <= e->GetSubdirectoryCount()) ++recipeCounter_;
        row = recipeCounter_;
    }
    const bool injectors = e->GetId() == cols_.recipeInjTable && cols_.recipeInjTable != 0;
    if (injectors) {
        if (c == cols_.injVol && injectorRow_ <= e->GetSubdirectoryCount()) {
            ++injectorRow_;
            ++injectorCount_;
        }
        row = injectorRow_;
    }

    // A group beyond the directory's screens has no list to look in.
    CSubdirectory* f = group >= 0 ? e->GetSubdirectory(group) : nullptr;
    if (!f) return;
    // Column 0 takes the screen's first parameter. For product density, the branch below swaps in
    // the reference density column or returns.
    CParam* p = c == 0 ? f->GetFirstParam() : f->FindParam(static_cast<unsigned>(c));
    if (!p) {
        // Only a record that names a column is logged as an option no longer available.
        if (c != 0)
            LogError(Printf("Directory %s %d - Parameter %d - Value (%s) option no longer available", sectionName.c_str(),
                            rec.instance, rec.code, rec.value.c_str()),
                     logKey_);
        return;
    }

    const std::string& t = rec.value;
    // The number is the value's first word as the file gives it: it is
    // checked as a pull checks a reply before it is stored, never read as
    // far as it looks like a number ("7.5" as 7, "12abc" as 12).
    const std::string token = FirstWord(t);
    // Text values are kept whole, and other types keep only their first word. Example: " 42 NA"
    // stores "42". A blank value leaves a number unchanged, but an API table column still goes
    // through as code 0.
    const bool apiColumn = c != 0 && (c == cols_.apiTable || c == cols_.injApiTable);
    // A value without text changes no number; an empty table code reads as code 0.
    const bool noNumber = token.empty() && p->GetDataType() != kTypeText && !apiColumn;
    std::string x = p->GetDataType() == kTypeText ? t : token;
    bool store = !noNumber;

    if (store && (apiColumn || (c != 0 && (c == cols_.commProtocol || c == cols_.refDens)) || productDensity)) {
        // Table and protocol codes are renumbered from the code's digits.
        if (apiColumn || c == cols_.commProtocol)
            x = ConvertK3XCode(token.empty() ? "0" : std::to_string(ParseLeadingInt32(token)), c, cols_);
        // Only these forms count as a real code 0. Any other value that converts to "0" is logged
        // as changed to NA, or, for product density, dropped.
        const bool zeroCode = t == "00 NA" || t == "0 NA" || t == "0" || (apiColumn && t.empty());
        if (x == "0" && !zeroCode) {
            if (productDensity) return;
            LogError(Printf("Directory %s - Parameter %s - Value changed from %s to NA", e->TableName().c_str(),
                            p->GetDisplayName().c_str(), t.c_str()),
                     logKey_);
        } else if (apiColumn) {
            // The units follow the file's old table code, not the converted one. Codes 1 to 27 and
            // 31 to 40, except 7 and 24, set them. Codes 1 to 6 and 8 pick "API"; 9 to 16, 26 and
            // 27 pick "Relative Density"; the rest pick "kg/m". The index of the first enum text
            // that contains the word is stored.
            const int k = LeadingDigits(t);
            if (((k >= 1 && k <= 27) || (k >= 31 && k <= 40)) && k != 7 && k != 24) {
                const char* word = nullptr;
                if ((k >= 1 && k <= 6) || k == 8) word = "API";
                else if ((k >= 9 && k <= 16) || k == 26 || k == 27) word = "Relative Density";
                else word = "kg/m";
                const int unitsColumn = c == cols_.apiTable ? cols_.refDensUnits : cols_.injDensUnits;
                CParam* u = unitsColumn ? f->FindParam(static_cast<unsigned>(unitsColumn)) : nullptr;
                if (u) {
                    const auto& texts = u->EnumTexts();
                    for (size_t i = 0; i < texts.size(); ++i)
                        if (texts[i].find(word) != std::string::npos) {
                            SetWithLevel(u, std::to_string(i), row, rec.level, e->TableName());
                            break;
                        }
                }
            }
        } else {
            // Reference density: its meaning follows the product's table code.
            CParam* api = FindNear(e, f, cols_.apiTable);
            // The table code is the converted value already stored on this row, so it is found
            // only when the product's api_table record came first. With code 3 or 19, product
            // density goes to ref_dens after a zero value is skipped and ref_dens_units is set
            // from the saved dens_units text. An ordinary ref_dens record goes to tcoeff_expansion
            // when that column exists.
            const int a = api ? LeadingDigits(api->GetValue(row)) : 0;
            if (a == 3 || a == 19) {
                if (productDensity) {
                    if (ParseLeadingInt32(x) == 0) return;
                    if (CParam* units = FindNear(e, f, cols_.refDensUnits)) units->SetValue(densUnitsText_, row);
                    CParam* refDens = FindNear(e, f, cols_.refDens);
                    if (!refDens) return;
                    p = refDens;
                } else if (CParam* expansion = FindNear(e, f, cols_.tcoeffExpansion)) {
                    p = expansion;
                }
            } else if (productDensity) {
                return;
            }
        }
    } else if (store && c != 0 &&
               (c == cols_.ipAddr || c == cols_.netmask || c == cols_.gateway || c == cols_.dnsServer ||
                c == cols_.networkPrinter)) {
        // Example: "3232235521" and "-1062731775" both store as 192.168.0.1. A network printer
        // address of 0 keeps its raw text.
        const std::optional<uint32_t> n = K3XAddress(token);
        if (!n) {
            LogError(Printf("Directory %s - Parameter %s - Value (%s) is not a network address", e->TableName().c_str(),
                            p->GetDisplayName().c_str(), t.c_str()),
                     logKey_);
            store = false;
        } else if (!(c == cols_.networkPrinter && *n == 0)) {
            x = FormatIPv4(*n);
        }
    } else if (store && c != 0) {
        // Setting the first column of an alarm pair also writes the same value, with the record's
        // level, to the second column when it is on this screen.
        for (int i = 0; i < 6; ++i)
            if (cols_.alarm[i] != 0 && c == cols_.alarm[i]) {
                if (CParam* partner = cols_.alarmPartner[i] ? f->FindParam(static_cast<unsigned>(cols_.alarmPartner[i]))
                                                            : nullptr)
                    SetWithLevel(partner, x, row, rec.level, e->TableName());
                break;
            }
    }

    // Saved before the value is checked, so a later product density record still finds it even if
    // this value is refused.
    if (c != 0 && c == cols_.densUnits) densUnitsText_ = x;
    if (store && Acceptable(*p, x, row, e->TableName())) p->SetValue(x, row);
    // The 24th inj_vol record starts a tail count, which also counts that record. The third record
    // of the tail moves the injector row 20 further on and resets both counts.
    if (injectors && injectorCount_ == 24 && ++tailCount_ == 3) {
        injectorRow_ += 20;
        tailCount_ = 0;
        injectorCount_ = 0;
    }
    // A parameter already at the hidden level keeps it. Any other takes the record's level, even
    // when its value was not stored.
    if (p->GetStoredSecurityLevel() != kHiddenLevel) TakeLevel(*p, rec.level, e->TableName());
}

}  // namespace

// Each id is 0 when the start-up dictionary lacks the name, and Import then skips the handling
// tied to that column or table.
K3XColumns::K3XColumns(const Dictionary& d) {
    apiTable = Column(d, "product_config", "api_table");
    refDens = Column(d, "product_config", "ref_dens");
    refDensUnits = Column(d, "product_config", "ref_dens_units");
    tcoeffExpansion = Column(d, "product_config", "tcoeff_expansion");
    injApiTable = Column(d, "inj_fc_config", "inj_api_table");
    injDensUnits = Column(d, "inj_fc_config", "inj_dens_units");
    commProtocol = Column(d, "serial_port_config", "comm_protocol");
    densUnits = Column(d, "system_config", "dens_units");
    clockEntry = Column(d, "system_config", "clock_entry");
    dateEntry = Column(d, "system_config", "date_entry");
    firmwareRevision = Column(d, "system_config", "firmware_revision");
    macAddress = Column(d, "system_config", "mac_address");
    maxArms = Column(d, "system_config", "max_arms");
    ipAddr = Column(d, "comm_config", "ip_addr");
    netmask = Column(d, "comm_config", "netmask");
    gateway = Column(d, "comm_config", "gateway");
    dnsServer = Column(d, "comm_config", "dns_server");
    networkPrinter = Column(d, "comm_config", "network_printer");
    recipeUsed = Column(d, "recipe_config", "recipe_used");
    injVol = Column(d, "recipe_inj_config", "inj_vol");
    // Alarm column pairs: an imported value for the first column is copied to the second.
    static const char* const pairs[6][2] = {{"mixrel1_powerfail", "mixrel2_powerfail"},
                                            {"mixrel1_diagnostic", "mixrel2_diagnostic"},
                                            {"aicb1_autodetect", "aicb2_autodetect"},
                                            {"aicb1_comm_failed", "aicb2_comm_failed"},
                                            {"bayA_excess_arms", "bayB_excess_arms"},
                                            {"prd_mtr_dig_sol_counts", "inj_mtr_dig_sol_counts"}};
    for (int i = 0; i < 6; ++i) {
        alarm[i] = Column(d, "alarm_config", pairs[i][0]);
        alarmPartner[i] = Column(d, "alarm_config", pairs[i][1]);
    }
    bayTable = Table(d, "bay_config");
    armTable = Table(d, "arm_config");
    meterTable = Table(d, "meter_config");
    productTable = Table(d, "product_config");
    systemTable = Table(d, "system_config");
    recipeTable = Table(d, "recipe_config");
    recipeInjTable = Table(d, "recipe_inj_config");
}

std::optional<uint32_t> K3XAddress(std::string_view text) {
    const double value = ParseLeadingDouble(text);
    if (!std::isfinite(value)) return std::nullopt;
    // The fraction is dropped. Both the signed and the unsigned 32-bit ranges are accepted, and
    // the conversion through int64 wraps negatives into the unsigned range. Example: -1 gives
    // 0xFFFFFFFF.
    const double whole = std::trunc(value);
    // The older tool wrote addresses as signed numbers (192.168.0.1 as
    // -1062731775), later ones unsigned: both ranges hold an address,
    // anything beyond them none.
    if (whole < -2147483648.0 || whole > 4294967295.0) return std::nullopt;
    return static_cast<uint32_t>(static_cast<int64_t>(whole));
}

std::string ConvertK3XCode(const std::string& value, int columnId, const K3XColumns& columns) {
    // Column 0, or any column not handled below, returns the value unchanged.
    if (columnId == 0) return value;
    const int v = ParseLeadingInt32(value);
    if (columnId == columns.commProtocol) {
        // Protocol codes 0 to 6 are kept as they are; 17, 22, 23 and 24 are renumbered, and any
        // other code becomes "0".
        if (v >= 0 && v <= 6) return value;
        switch (v) {
        case 17: return "8";
        case 22: return "10";
        case 23: return "7";
        case 24: return "8";
        default: return "0";
        }
    }
    if (columnId == columns.apiTable || columnId == columns.injApiTable) {
        // New table code of each old code 1..49.
        static const int kNewCode[50] = {0,  1,  2,  4,  6,  1,  2,  3,  4,  6,  1,  2,  4,  6,  1,  2, 4,
                                         6,  1,  2,  4,  6,  1,  2,  3,  4,  5,  5,  15, 16, 17, 1, 2,
                                         4,  1,  2,  4,  5,  5,  5,  5,  8,  11, 9,  10, 7,  12, 13, 14, 19};
        // The table is indexed by the old code. A code outside 1 to 49 gives "0", which Import
        // reports as NA.
        if (v < 1 || v > 49) return "0";
        return std::to_string(kNewCode[v]);
    }
    return value;
}

bool K3XReader::Read(const std::string& path, std::string& error) {
    // Opened for reading only, so a write-protected file imports: the import never writes it.
    std::vector<unsigned char> bytes;
    switch (ReadFileBytes(path, kMaxK3XBytes, bytes)) {
    case FileRead::kOk:
        return Parse(bytes, path, error);
    case FileRead::kTooLarge:
        // kMaxK3XBytes >> 20 gives the limit in whole megabytes.
        error = path + " is larger than " + std::to_string(kMaxK3XBytes >> 20) +
                " MB; a previous-generation configuration is smaller.";
        return false;
    default:
        error = path + " is not a valid file.";
        return false;
    }
}

bool K3XReader::Parse(const std::vector<unsigned char>& bytes, const std::string& path, std::string& error) {
    const size_t length = bytes.size();
    // Too short for a header: nothing in it can be read as one.
    if (length < static_cast<size_t>(kK3XShortHeader)) {
        error = path + " is not a valid file.";
        return false;
    }
    // After the short header the file must hold whole records, or whole records plus 4 bytes.
    // Those 4 bytes are the IP address field that makes the header the long one.
    const size_t remainder = (length - kK3XShortHeader) % kK3XRecordSize;
    if (remainder != 0 && remainder != 4) {
        error = "Illegal offset of " + std::to_string(remainder) + " bytes.  Cannot read file.";
        return false;
    }
    header_ = K3XHeader{};
    records_.clear();
    header_.hasIpAddress = remainder == 4;
    header_.headerSize = header_.hasIpAddress ? kK3XLongHeader : kK3XShortHeader;
    // The header's integers start at byte 74 and are each 4 bytes long.
    const unsigned char* p = bytes.data() + 74;
    header_.portIndex = ReadInt32(p);
    header_.stationAddress = ReadInt32(p + 4);
    p += 8;
    // The IP address field, when present, moves every later header field 4 bytes on.
    if (header_.hasIpAddress) {
        header_.ipAddress = static_cast<uint32_t>(ReadInt32(p));
        p += 4;
    }
    for (int arm = 0; arm < 5; ++arm, p += 4) header_.armAddresses[arm] = ReadInt32(p);
    header_.protocol = ReadInt32(p);
    // Moves past the protocol and 4 more bytes to the title.
    p += 8;
    header_.title = FieldText(p, kK3XTextField, kTextLimit);
    p += kK3XTextField;
    header_.secondText = FieldText(p, kK3XTextField, kTextLimit);

    // Records start right after the header in use, and the loop stops after the last whole record.
    for (size_t at = static_cast<size_t>(header_.headerSize); at + kK3XRecordSize <= length; at += kK3XRecordSize) {
        const unsigned char* r = bytes.data() + at;
        K3XRecord record;
        record.section = ReadInt32(r);
        record.instance = ReadInt32(r + 4);
        record.code = ReadInt32(r + 8);
        record.value = FieldText(r + 12, kK3XValueField, kK3XValueField);
        // The level byte is read as signed, so 0xFF gives -1, which TakeLevel does not take.
        record.level = static_cast<signed char>(r[52]);
        records_.push_back(std::move(record));
    }
    return true;
}

bool ImportK3XFile(ConfigDocument& doc, const std::string& path, const DocumentServices& services, std::string& title) {
    // Without a dictionary no column can be found, so nothing is imported.
    if (!services.dictionary) return false;
    LogDebug("\r\n\t\tDEBUG: Opening the file " + path + "\r\n");
    K3XReader reader;
    std::string error;
    if (!reader.Read(path, error)) {
        ShowMessage(error);
        return false;
    }
    const K3XHeader& h = reader.Header();
    Importer importer(doc, *services.dictionary, services.errorLogKey);
    doc.PortIndex(h.portIndex);
    doc.StationAddress(h.stationAddress);
    // A negative station address becomes 0, one above the limit is kept as it is, and either way a
    // note explains it.
    if (h.stationAddress < 1 || h.stationAddress > kMaxCommAddress) {
        // Never folded into range: that would dial another controller.
        doc.StationAddress(std::max(h.stationAddress, 0));
        importer.Note("header#station", "The header's station address " + std::to_string(h.stationAddress) +
                                  " is no station address (1 to 99); no controller is dialled until one is set in "
                                  "Document Options.");
    }
    if (h.hasIpAddress) doc.SetIPAddress(h.ipAddress);
    // The document numbers arms from 1, while the header holds them from 0.
    for (int arm = 0; arm < 5; ++arm) doc.ArmAddress(arm + 1, h.armAddresses[arm]);
    doc.ProtocolType(h.protocol);
    title = h.title;
    doc.LegacyHeaderText(&h.secondText);

    LogDebug("\r\n\t\tDEBUG: Getting values from LookUp Table\r\n");
    // Records go in file order, on which the importer's row counters depend.
    for (const K3XRecord& record : reader.Records()) importer.Import(record);
    // Refused lines reach the error log only when a log key is given; PrintWhenSilent runs either
    // way.
    if (services.errorLogKey)
        for (const std::string& line : importer.Refused().Lines()) LogError(line, services.errorLogKey);
    importer.Refused().PrintWhenSilent(path);
    LogDebug("\r\n\t\tDEBUG: Closing the file " + path + "\r\n");
    return true;
}

}  // namespace ferrolyn
