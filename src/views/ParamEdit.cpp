#include "views/ParamEdit.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "model/NumberText.h"
#include "model/Param.h"

namespace ferrolyn {

namespace {

bool IsAlarmBitColumn(const std::string& table, const std::string& column) {
    if (column == "user_alarm_x_config") return true;
    return table == "alarm_config" && column != "clr_able_alarm" && column != "powerfail_alarm" &&
           column != "prog_error_alarm";
}

std::string Numbered(const char* what, int number, const std::string& name) {
    return std::string(what) + " " + std::to_string(number) + " : " + name;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

EditDialogKind ChooseEditDialog(const std::string& table, const std::string& column) {
    if (IsAlarmBitColumn(table, column)) return EditDialogKind::AlarmBits;
    if (column == "inj_plumbing") return EditDialogKind::MeterBits;
    if (column == "add_stop_disable") return EditDialogKind::AdditiveBits;
    if (column == "inj_prods") return EditDialogKind::ProductBits;
    if (column == "ip_addr" || column == "netmask" || column == "gateway" || column == "dns_server")
        return EditDialogKind::IPv4;
    return EditDialogKind::General;
}

std::string EditTitle(const CDirectory& d, const CSubdirectory* s, const CParam& p, int slot) {
    const std::string& table = d.TableName();
    const std::string& name = p.GetDisplayName();
    const std::string subName = s ? s->Name() : std::string();
    if (table == "load_arm_layout") return "System Layout : " + name;
    if (table == "pulse_in_config" || table == "pulse_out_config" || table == "dig_in_config" ||
        table == "dig_out_config" || table == "analog_io_config" || table == "recipe_config")
        return subName + " : " + name;
    if (table == "system_config" || table == "alarm_config" || table == "inj_sys_config") return "System : " + name;
    if (table == "serial_port_config") return Numbered("Serial Port", slot + 1, name);
    if (table == "user_alarm_config") return Numbered("User Alarm", slot + 1, name);
    if (table == "inj_fc_config") return Numbered("Inj Flow Control", slot + 1, name);
    if (table == "injector_config") return Numbered("Injector", slot + 1, name);
    if (table == "recipe_inj_config")
        return subName + " " + std::to_string(slot - (s ? s->GetIndex() : 0) + 1) + " : " + name;
    return d.DisplayName() + " : " + name;
}

std::string ReadOnlyMessage(const std::string& column) {
    if (column == "date_entry" || column == "time_entry")
        return "You can only read this program parameter.\nUse the SD command in Terminal Emulator to set time/date.";
    return "You can only read this program parameter.";
}

int EditSlot(const CParam& p, int currentRow) { return p.GetEditSlot() != 0 ? p.GetEditSlot() : currentRow; }

EditFields MakeEditFields(const CParam& p, int slot, std::string title) {
    EditFields f;
    f.title = std::move(title);
    f.currentText = p.GetValue(slot);
    f.newText = p.FormatValue(slot);
    if (f.currentText == "(null)") {
        f.currentText.clear();
        f.newText.clear();
    }
    f.helpText = p.GetHelpText();
    f.rangeText = p.GetRangeText();
    f.level = p.GetSecurityLevel();
    f.helpId = static_cast<int>(p.GetId()) + 10000;
    return f;
}

std::optional<double> ParseWholeNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // from_chars would also take "nan" and "inf"; a number starts with a
    // digit, a point or a minus sign before one of those.
    const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    if (!(first == '.' || (first >= '0' && first <= '9'))) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Too large for a double is still a number, only out of range.
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size())
        return text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string FormatLimit(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", FLT_DIG, static_cast<double>(value));
    return text;
}

ValueCheck CheckNumberText(std::string_view text, float minimum, float maximum) {
    std::optional<double> value = ParseWholeNumber(text);
    if (!value) return {false, "Value not valid"};
    if (*value >= 1e39 || *value <= -1e38) return {false, "Value out of range"};
    const float f = static_cast<float>(*value);
    if (f < minimum || f > maximum)
        return {false, "Please enter a number between " + FormatLimit(minimum) + " and " + FormatLimit(maximum) + "."};
    return {};
}

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

ValueCheck CheckTextLength(std::string_view text, float maximum) {
    if (!(maximum >= 1.0f) || maximum >= 1e9f) return {};
    const auto limit = static_cast<size_t>(maximum);
    if (CharacterCount(text) > limit)
        return {false, "Please enter no more than " + std::to_string(limit) + " characters."};
    return {};
}

int LevelToChoice(int level) { return level >= 0 && level <= 4 ? level : -1; }
int ChoiceToLevel(int choice) { return choice >= 0 && choice <= 4 ? choice : -1; }

int EnumChoiceOfText(const CParam& p, std::string_view valueText) {
    const int value = ParseLeadingInt32(valueText);
    return value >= 0 && static_cast<size_t>(value) < p.EnumTexts().size() ? value : -1;
}

std::string EnumTextOfChoice(int choice, const std::string& oldText) {
    return choice >= 0 ? std::to_string(choice) : oldText;
}

std::optional<std::array<uint8_t, 4>> ParseIPv4(std::string_view text) {
    std::array<uint8_t, 4> address{};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        const char* start = p;
        unsigned value = 0;
        while (p != end && *p >= '0' && *p <= '9' && p - start < 3) value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (p == start || value > 255 || (p != end && *p >= '0' && *p <= '9')) return std::nullopt;
        address[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
    if (p != end) return std::nullopt;
    return address;
}

std::string FormatIPv4(const std::array<uint8_t, 4>& a) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

BitArray ReadBitMask(std::string_view text) {
    const uint64_t value = ParseLeadingUInt64(text);
    BitArray bits{};
    for (int i = 0; i < kMaskBits; ++i) bits[static_cast<size_t>(i)] = ((value >> i) & 1u) ? 1 : 0;
    return bits;
}

std::string WriteBitMask(const BitArray& bits) {
    uint64_t value = 0;
    for (int i = 0; i < kMaskBits; ++i)
        if (bits[static_cast<size_t>(i)]) value |= uint64_t{1} << i;
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

void SetSecurityLevelForId(CDirectory* head, unsigned id, int level) {
    for (CDirectory* d = head; d; d = d->GetNext()) {
        for (int n = 0; n < d->GetSubdirectoryCount(); ++n) {
            const CSubdirectory* s = d->GetSubdirectory(n);
            int count = 0;
            for (CParam* p = s->GetFirstParam(); p && count < s->GetParamCount(); p = p->GetNext(), ++count)
                if (p->GetId() == id) p->SetSecurityLevel(level);
        }
    }
}

bool ApplyLevelChange(CDirectory* head, CParam& p, int level) {
    if (level < 0 || level == p.GetSecurityLevel()) return false;
    p.SetSecurityLevel(level);
    SetSecurityLevelForId(head, p.GetId(), level);
    return true;
}

}  // namespace ferrolyn
