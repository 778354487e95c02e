/*
 * The window-free side of editing one parameter: the dialog kind and title chosen by table and
 * column name, the fields a dialog starts from, conversions for levels and enumeration entries,
 * and spreading a level change. Name tests run in order and the first match wins. ApplyLevelChange
 * keeps every parameter that shares an id at the same level across the whole directory list.
 */
#include "views/ParamEdit.h"

#include "model/Param.h"
#include "model/ValueCodec.h"

namespace ferrolyn {

namespace {

bool IsAlarmBitColumn(const std::string& table, const std::string& column) {
    // user_alarm_x_config takes the bit dialog in any table; in alarm_config, every column except
    // the three listed does too.
    if (column == "user_alarm_x_config") return true;
    return table == "alarm_config" && column != "clr_able_alarm" && column != "powerfail_alarm" &&
           column != "prog_error_alarm";
}

std::string Numbered(const char* what, int number, const std::string& name) {
    // ("Serial Port", 2, "Rate") gives "Serial Port 2 : Rate".
    return std::string(what) + " " + std::to_string(number) + " : " + name;
}


}  // namespace

EditDialogKind ChooseEditDialog(const std::string& table, const std::string& column) {
    // Checked first, so alarm_config columns never reach the IPv4 test.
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

// A non-zero edit slot wins; 0 falls back to the list's row.
int EditSlot(const CParam& p, int currentRow) { return p.GetEditSlot() != 0 ? p.GetEditSlot() : currentRow; }

EditFields MakeEditFields(const CParam& p, int slot, std::string title) {
    EditFields f;
    f.title = std::move(title);
    f.currentText = p.GetValue(slot);
    f.newText = p.FormatValue(slot);
    f.helpText = p.GetHelpText();
    f.rangeText = p.GetRangeText();
    f.level = p.GetSecurityLevel();
    // Help ids are the parameter id plus 10000: id 12 opens help 10012.
    f.helpId = static_cast<int>(p.GetId()) + 10000;
    return f;
}

// Only 0 to 4 pass through unchanged; level 5 and -1 both give -1, so no entry is selected.
int LevelToChoice(int level) { return level >= 0 && level <= 4 ? level : -1; }
int ChoiceToLevel(int choice) { return choice >= 0 && choice <= 4 ? choice : -1; }

int EnumChoiceOfText(const CParam& p, std::string_view valueText) {
    const int value = ParseLeadingInt32(valueText);
    // With 4 texts, "3" selects entry 3, while "4" or a negative value gives -1.
    return value >= 0 && static_cast<size_t>(value) < p.EnumTexts().size() ? value : -1;
}

std::string EnumTextOfChoice(int choice, const std::string& oldText) {
    return choice >= 0 ? std::to_string(choice) : oldText;
}

bool IsOctetText(std::string_view text) {
    // More than 3 characters is refused before parsing, so "0255" fails and value never exceeds
    // 999.
    if (text.empty() || text.size() > 3) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 255;
}

void SetSecurityLevelForId(CDirectory* head, unsigned id, int level) {
    for (CDirectory* d = head; d; d = d->GetNext()) {
        for (int n = 0; n < d->GetSubdirectoryCount(); ++n) {
            const CSubdirectory* s = d->GetSubdirectory(n);
            for (CParam& p : s->Params())
                if (p.GetId() == id) p.SetSecurityLevel(level);
        }
    }
}

bool ApplyLevelChange(CDirectory* head, CParam& p, int level) {
    // A negative level means none was chosen. That, or choosing p's current level, returns false
    // with nothing changed.
    if (level < 0 || level == p.GetSecurityLevel()) return false;
    p.SetSecurityLevel(level);
    SetSecurityLevelForId(head, p.GetId(), level);
    return true;
}

}  // namespace ferrolyn
