/*
 * Holds the parameter model that the editor reads and writes. CParam keeps one text per slot, a
 * flag telling which slots were set, and enum texts, and it formats values by data type. ParamList
 * owns parameters in order and links each one to the next. CDirectory builds its subdirectories
 * and takes ownership of the lists, so each CSubdirectory only walks a chain of pointers into
 * them. LookupProgramCode finds where a table and column sit in the old controller's menu
 * sections, and StoreEditedValue keeps an edited number in the form FormatValue gives.
 */
#include "model/Param.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "model/LegacyCodeTables.h"
#include "model/ValueCodec.h"

namespace ferrolyn {

// GetSecurityLevel gives 0 to 5. Index 5 has no name, and CountVisibleParams leaves out level 5
// whenever a threshold is given.
const std::array<std::string, 6> SecurityLevelNames = {"Level 1", "Level 2", "Level 3", "Level 4", "Level 5", ""};

namespace {

// A static empty string lets GetValue return a reference for a slot outside the range without
// pointing at a temporary.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

// The code of the first record of the section with this column and
// instance; the closing all-zero record matches nothing.
std::optional<int> FindProgramCode(LegacySection section, const std::string& column, int index) {
    const LegacyCodeSection& codes = LegacyCodeTables[section];
    const size_t count = codes.RecordCount();
    // The first match wins, so when two records share a column and instance the earlier one gives
    // the code.
    for (size_t i = 0; i + 1 < count; ++i) {
        const LegacyCodeRecord& r = codes.records[i];
        if (r.columnName && column == r.columnName && r.instance == index) return r.code;
    }
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- CParam

// The slot count is a 16-bit field: a larger max_rows from a damaged file
// must not allocate billions of slots.
CParam::CParam(int slotCount) {
    slotCount = std::clamp(slotCount, 0, 0xFFFF);
    // At least one slot is made even for a count of 0, so slot 0 always exists, while slotCount
    // keeps the clamped count. A max_rows of 70000 gives 65535 slots.
    values_.resize(static_cast<size_t>(std::max(slotCount, 1)));
    // held_ runs parallel to values_, so HasValue can tell a slot that SetValue filled from one
    // that still holds its initial empty text.
    held_.resize(values_.size());
    this->slotCount = static_cast<uint16_t>(slotCount);
}

std::string CParam::GetEnumText(int index) const {
    // An index with no text shows as its digits: 7 with five texts gives "7".
    if (index >= 0 && static_cast<size_t>(index) < enumTexts_.size()) return enumTexts_[static_cast<size_t>(index)];
    return std::to_string(index);
}

int CParam::GetSecurityLevel() const {
    return securityLevel_ >= 0 && securityLevel_ <= 5 ? securityLevel_ : 0;
}

const std::string& CParam::GetValue(int slot) const {
    if (slot >= 0 && static_cast<size_t>(slot) < values_.size()) return values_[static_cast<size_t>(slot)];
    return EmptyText();
}

bool CParam::SetValue(std::string text, int slot) {
    // A slot outside the range is refused and nothing changes; the slot count never grows after
    // construction.
    if (slot < 0 || static_cast<size_t>(slot) >= values_.size()) return false;
    values_[static_cast<size_t>(slot)] = std::move(text);
    held_[static_cast<size_t>(slot)] = true;
    return true;
}

bool CParam::HasValue(int slot) const {
    return slot >= 0 && static_cast<size_t>(slot) < held_.size() && held_[static_cast<size_t>(slot)];
}

// The data type starts at bit 28, the table id at bit 20, the low 8 bits of the column number at
// bit 12, and the low 12 bits of the row in the lowest bits. Type 2, table 5, column 3 and row 1
// give 0x20503001.
uint32_t CParam::GetParamId(int row) const {
    return (static_cast<uint32_t>(dataType) << 28) + (static_cast<uint32_t>(tableId) << 20) +
           (static_cast<uint32_t>(columnNumber & 0xFF) << 12) + (static_cast<uint32_t>(row) & 0xFFF);
}

std::string CParam::FormatValue(int slot) const {
    const std::string& text = GetValue(slot);
    // An empty slot stays empty rather than showing as 0.
    if (text.empty()) return {};
    switch (dataType) {
        case kTypeInteger:
            // Only add_stop_disable is read as unsigned 64-bit, so its large values survive. Every
            // other integer is clamped to the int32 range: "3000000000" becomes "2147483647" and
            // "12abc" becomes "12".
            if (columnName_ == "add_stop_disable") return std::to_string(ParseLeadingUInt64(text));
            return std::to_string(ParseLeadingInt32(text));
        case kTypeReal4:
        case kTypeReal:
            // Reals are written again with the parameter's decimals, so "1,5" with 2 decimals
            // becomes "1.50".
            return FormatFixed(ParseLeadingDouble(text), decimals);
        default:
            return text;
    }
}

std::string CParam::FormatEnumValue(uint32_t value) const {
    return FormatEnumValue64(value);
}

std::string CParam::FormatEnumValue64(uint64_t value) const {
    const size_t n = enumTexts_.size();
    // A maximum above the number of texts makes the value a bit set. Each set bit i below that
    // number, and below 64, adds text i, joined by ", ". With three texts and a maximum of 7, the
    // value 5 gives text 0 and text 2, and the value 0 gives "". Otherwise the value is an index
    // into the texts.
    if (maximum > static_cast<float>(n)) {
        std::string text;
        for (size_t i = 0; i < n && i < 64; ++i) {
            if ((value >> i) & 1u) {
                if (!text.empty()) text += ", ";
                text += enumTexts_[i];
            }
        }
        return text;
    }
    if (value < n) return enumTexts_[static_cast<size_t>(value)];
    return std::to_string(value);
}

std::string CParam::GetRangeText() const {
    if (IsEnumerated()) return "Select desired option from list";
    if (dataType == kTypeIPv4) return {};
    // For text, maximum is the character limit and is shown with no decimals.
    if (dataType == kTypeText) return "Enter up to " + FormatFixed(maximum, 0) + " characters of text";
    // Integers show both bounds with no decimals; both bounds are right-aligned in width.
    int places = (dataType == kTypeReal4 || dataType == kTypeReal) ? decimals : 0;
    return "(" + FormatFixed(minimum, places, width) + " - " + FormatFixed(maximum, places, width) + ")";
}

std::string CParam::GetCommentText() const {
    std::string text;
    if (IsReadOnly()) text = "Read Only";
    if (!comment.empty()) {
        if (!text.empty()) text += ", ";
        text += comment;
    }
    return text;
}

// ---------------------------------------------------------------- ParamList

CParam* ParamList::Append(std::unique_ptr<CParam> param) {
    CParam* raw = param.get();
    // Clearing the link makes the new item end the chain. items_ owns the parameters, and the
    // links only give the order of the walk.
    raw->SetNext(nullptr);
    if (!items_.empty()) items_.back()->SetNext(raw);
    items_.push_back(std::move(param));
    return raw;
}

// ---------------------------------------------------------------- CSubdirectory

CParam* CSubdirectory::FindParam(unsigned id) const {
    // Walks until a null link. After ShareFirstSubdirectoryParams, every subdirectory walks the
    // same chain.
    for (CParam* p = firstParam_; p; p = p->GetNext())
        if (p->GetId() == id) return p;
    return nullptr;
}

int CSubdirectory::CountVisibleParams(int suppressBelowLvl) const {
    // A count of 0 gives 0 even when a first parameter is set.
    if (paramCount_ == 0) return 0;
    int count = 0;
    for (const CParam* p = firstParam_; p; p = p->GetNext()) {
        int level = p->GetSecurityLevel();
        // A threshold of 0 counts every level. Threshold 3 counts levels 3 and 4. A column whose
        // name contains "_id" or "_no" anywhere, such as arm_no, is never counted.
        bool shownLevel = suppressBelowLvl == 0 || (level >= suppressBelowLvl && level != 5);
        const std::string& column = p->ColumnName();
        if (shownLevel && column.find("_id") == std::string::npos && column.find("_no") == std::string::npos) ++count;
    }
    return count;
}

ProgramCodeLookup CSubdirectory::LookupProgramCode(const std::string& table, const std::string& column, int index) {
    ProgramCodeLookup out;
    std::string& directoryCode = out.directoryCode;
    LegacySection section;
    char buf[64];
    // inj_sys_config is split by column: the five columns named go to CONFIG, and the rest go to
    // SYSTEM.
    if (table == "inj_sys_config") {
        bool config = column == "num_inj_used" || column == "inj_pulse_mode_type" || column == "inj_error_count" ||
                      column == "inj_error_reset" || column == "inj_error_amt";
        section = config ? kLegacyConfig : kLegacySystem;
        directoryCode = config ? "CF" : "SY";
    } else if (table == "load_arm_layout" || table == "pulse_in_config" || table == "pulse_out_config" ||
               table == "dig_in_config" || table == "dig_out_config" || table == "analog_io_config") {
        section = kLegacyConfig;
        directoryCode = "CF";
    } else if (table == "system_config" || table == "security_config" || table == "alarm_config" ||
               table == "user_alarm_config" || table == "comm_config" || table == "serial_port_config" ||
               table == "prompt_config" || table == "injector_config" || table == "inj_fc_config") {
        section = kLegacySystem;
        directoryCode = "SY";
    } else if (table == "arm_config") {
        section = kLegacyArm;
        directoryCode = "AR";
    } else if (table == "meter_config") {
        section = kLegacyMeter;
        // Instances count from 0 and directory codes from 1, so index 0 gives "M1".
        std::snprintf(buf, sizeof buf, "M%d", index + 1);
        directoryCode = buf;
    } else if (table == "product_config") {
        section = kLegacyProduct;
        std::snprintf(buf, sizeof buf, "P%d", index + 1);
        directoryCode = buf;
    } else if (table == "recipe_config" || table == "recipe_inj_config") {
        section = kLegacyRecipe;
        // Index 4 gives "05".
        std::snprintf(buf, sizeof buf, "%.2d", index + 1);  // two digits, as "%02.2d" gives
        directoryCode = buf;
    } else {
        // An unknown table returns at once with only an error, and no section is searched.
        out.error = "Error: the table name " + table + " could not be identified...";
        return out;
    }
    auto found = FindProgramCode(section, column, index);
    // Meter, product and recipe codes are the same for every instance: the
    // directory code above already names the instance.
    if (!found && (section == kLegacyMeter || section == kLegacyProduct || section == kLegacyRecipe))
        found = FindProgramCode(section, column, 0);
    if (found)
        out.code = *found;
    else
        out.error = "Error: the parameter could not be identified:\r\n" + table + ", " + column + ", " +
                    std::to_string(index);
    return out;
}

// ---------------------------------------------------------------- CDirectory

CDirectory::CDirectory(int id, std::string tableName, int subdirectoryCount, int maxRows, int currentRow)
    : CDirBase(kDirectory),
      id_(id),
      tableName_(std::move(tableName)),
      maxRows_(maxRows <= 0 ? 1 : maxRows),
      currentRow_(currentRow) {
    // A negative count is as meaningless as 0.
    int count = subdirectoryCount <= 0 ? 1 : subdirectoryCount;
    // A table with one subdirectory or none but several rows gets one subdirectory per row. A
    // count of 0 with maxRows 6 makes six subdirectories, and a maxRows of 0 or less is treated as
    // 1.
    if (count <= 1 && maxRows_ >= 2) {
        hasRowSubdirectories_ = true;
        count = maxRows_;
    }
    subdirectories_.reserve(static_cast<size_t>(count));
    // Each subdirectory gets its parent and index, and the one before it is linked to it through
    // next_, so they follow in index order.
    for (int n = 0; n < count; ++n) {
        auto sub = std::make_unique<CSubdirectory>();
        sub->parent_ = this;
        sub->index_ = n;
        if (n > 0) subdirectories_.back()->next_ = sub.get();
        subdirectories_.push_back(std::move(sub));
    }
}

// Subdirectories only point into the lists, so their order of destruction
// does not matter; each parameter belongs to exactly one adopted list.
CDirectory::~CDirectory() = default;

CSubdirectory* CDirectory::GetSubdirectory(int n) const {
    // -1 stands for the first subdirectory. Any other negative index, or one past the end, gives
    // null.
    if (n == -1) n = 0;
    if (n < 0 || static_cast<size_t>(n) >= subdirectories_.size()) return nullptr;
    return subdirectories_[static_cast<size_t>(n)].get();
}

CParam* CDirectory::AdoptParamList(ParamList list) {
    CParam* first = list.First();
    // Only a list that holds items is kept. lists_ owns the parameters, and subdirectories hold
    // pointers into them.
    if (!list.Empty()) lists_.push_back(std::move(list));
    return first;
}

void CDirectory::SetSubdirectoryParams(int n, ParamList list) {
    CSubdirectory* sub = GetSubdirectory(n);
    if (!sub) return;  // the list is released here rather than leaked
    // The count is taken before the list is moved away.
    int count = list.Count();
    sub->SetFirstParam(AdoptParamList(std::move(list)));
    sub->SetParamCount(count);
}

void CDirectory::ShareFirstSubdirectoryParams() {
    CSubdirectory* first = GetFirstSubdirectory();
    // The constructor always makes at least one subdirectory, so first exists. Every subdirectory,
    // the first one too, then points at its chain and takes its count, and each parameter is still
    // owned only once.
    for (auto& sub : subdirectories_) {
        sub->SetFirstParam(first->GetFirstParam());
        sub->SetParamCount(first->GetParamCount());
    }
}

// Every row gets the same title.
std::string CDirectory::GetTitle(int /*row*/) const {
    return displayName_;
}

int CDirectory::CountVisibleParams(int suppressBelowLvl) const {
    int total = 0;
    for (const auto& sub : subdirectories_) total += sub->CountVisibleParams(suppressBelowLvl);
    return total;
}

void StoreEditedValue(CParam& param, int slot, const std::string& newText) {
    param.SetValue(newText, slot);
    // Text and enumerated values stay as typed. Every other value is written again through
    // FormatValue, so "007" for an integer is stored as "7" and "abc" as "0".
    if (param.GetDataType() != kTypeText && !param.IsEnumerated()) param.SetValue(param.FormatValue(slot), slot);
}

}  // namespace ferrolyn
