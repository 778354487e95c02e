/*
 * Builds the command line for one parameter value: a code word, the table, the column, zero to two
 * index words derived from the slot, then the value. BuildCommand first moves security and prompt
 * columns to their fixed tables, then reads the table's index kind from kTables; that kind decides
 * which index words follow and the returned word count. StripTrailingChar is a separate helper
 * that cuts a run of one character from the end of a text.
 */
#include "model/ParamCommand.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/ControlBytes.h"

namespace ferrolyn {

namespace {

// Columns on this list and the next are matched exactly and case-sensitively, whatever table the
// caller names.
constexpr std::array<std::string_view, 5> kSecurityColumns{"sec_input_1", "sec_input_2", "sec1_in_acc_lev",
                                                           "sec2_in_acc_lev", "diag_sec_level"};
constexpr std::array<std::string_view, 19> kPromptColumns{
    "prompt_mode",         "prompts_in_use",      "prompt_timeout",  "prompt_msg_1",        "prompt_input_type_1",
    "prompt_length_1",     "prompt_msg_2",        "prompt_input_type_2", "prompt_length_2", "prompt_msg_3",
    "prompt_input_type_3", "prompt_length_3",     "prompt_msg_4",    "prompt_input_type_4", "prompt_length_4",
    "prompt_msg_5",        "prompt_input_type_5", "prompt_length_5", "prompt_valid"};

// Index words of a table: 0 none, 1 the row, 2 the arm's meter or product,
// 3 recipe and injector; -1 not a command table.
enum IndexKind : int { kNoTable = -1, kNoIndex = 0, kRowIndex = 1, kArmIndex = 2, kRecipeInjIndex = 3 };

struct TableKind {
    std::string_view table;
    IndexKind kind;
};
// A table missing from this list makes BuildCommand return -1.
constexpr std::array<TableKind, 25> kTables{{
    {"load_arm_layout", kNoIndex},     {"system_config", kNoIndex},     {"feature_config", kNoIndex},
    {"prompt_config", kNoIndex},       {"alarm_config", kNoIndex},      {"comm_config", kNoIndex},
    {"inj_sys_config", kNoIndex},      {"security_config", kNoIndex},   {"arm_config", kNoIndex},
    {"general_purpose", kNoIndex},     {"split_arch", kNoIndex},        {"pulse_in_config", kRowIndex},
    {"pulse_out_config", kRowIndex},   {"dig_in_config", kRowIndex},    {"dig_out_config", kRowIndex},
    {"analog_io_config", kRowIndex},   {"user_alarm_config", kRowIndex}, {"serial_port_config", kRowIndex},
    {"injector_config", kRowIndex},    {"inj_fc_config", kRowIndex},    {"bay_config", kRowIndex},
    {"recipe_config", kRowIndex},      {"meter_config", kArmIndex},     {"product_config", kArmIndex},
    {"recipe_inj_config", kRecipeInjIndex},
}};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

IndexKind KindOf(std::string_view table) {
    for (const auto& t : kTables)
        if (t.table == table) return t.kind;
    return kNoTable;
}

// "%02.2d": at least two digits, a minus sign before them.
void AppendIndex(std::string& out, int n) {
    char buf[16];
    char* p = buf;
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    // 7 becomes "07", -3 becomes "-03" and 12 stays "12".
    if (n < 10) *p++ = '0';
    p = std::to_chars(p, buf + sizeof buf, n).ptr;
    out.append(buf, p);
}

}  // namespace

const char* GetCommandCodeName(int code) {
    switch (code) {
    case kCmdWriteValue: return "DC";
    case kCmdReadValue: return "DV";
    case kCmdReadLevel: return "XR";
    case kCmdWriteLevel: return "XW";
    // An unknown code still builds a command, beginning with "N/A".
    default: return "N/A";
    }
}

int BuildCommand(std::string& out, int code, std::string_view table, std::string_view column, int slot,
                 std::string_view value) {
    out.clear();
    // The table is redirected before it is looked up, so these columns are sent even from a table
    // that kTables does not list.
    if (Contains(kSecurityColumns, column)) {
        table = "security_config";
        if (code == kCmdWriteValue && value.empty()) value = "0";
    } else if (Contains(kPromptColumns, column)) {
        table = "prompt_config";
    }
    const IndexKind kind = KindOf(table);
    if (kind == kNoTable) return -1;
    // Checked after the table lookup, so an unknown table holding a control byte still returns -1.
    if (HasControlByte(value)) return kValueNotSendable;

    out.reserve(table.size() + column.size() + value.size() + 16);
    out += GetCommandCodeName(code);
    out += ' ';
    out += table;
    out += ' ';
    out += column;
    out += ' ';
    // Each index word appended below raises this count by one.
    int words = 2;
    switch (kind) {
    case kRowIndex:
        // Slot 0 is sent as "01".
        AppendIndex(out, slot + 1);
        out += ' ';
        words = 3;
        break;
    case kArmIndex:
        // Slots repeat every six: slot 8 is sent as "03".
        AppendIndex(out, slot % 6 + 1);
        out += ' ';
        words = 3;
        break;
    case kRecipeInjIndex:
        // 44 slots make one recipe: slot 50 gives recipe "02" and injector "07".
        AppendIndex(out, slot / 44 + 1);
        out += ' ';
        AppendIndex(out, slot % 44 + 1);
        out += ' ';
        words = 4;
        break;
    default: break;
    }
    out += value;
    return words;
}

// With '0', "1.500" becomes "1.5"; a text made only of c becomes empty.
void StripTrailingChar(std::string& text, char c) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == c) --end;
    text.resize(end);
}

}  // namespace ferrolyn
