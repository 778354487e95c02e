/*
 * Checks the helpers behind the parameter edit dialog. These are number and text-length validation
 * with their exact messages, level and enumeration choice mapping, strict IPv4 parsing, and the
 * choice of dialog kind from table and column names. They also cover edit titles, read-only
 * messages, edit field setup, offline storing, and spreading a level change to every parameter
 * with the same id. Each test builds its own CParam or synthetic config, so no state is shared
 * between tests.
 */
#include <gtest/gtest.h>

#include "SyntheticConfig.h"
#include "views/ParamEdit.h"

namespace ferrolyn {
namespace {

TEST(ParamEditTest, NumberChecks) {
    struct Case {
        const char* text;
        const char* message;  // "" accepted
    };
    // The message names the same bounds, 0 and 999.9, that every case passes to CheckNumberText.
    const std::string range = "Please enter a number between 0 and 999.9.";
    // In-range numbers pass, including ones with surrounding spaces or a leading plus. Numbers
    // that parse but fall outside 0..999.9 get the range message. Anything that is not a plain
    // decimal (empty, trailing letters, nan, inf, comma, hex) is Value not valid. Very large
    // magnitudes get Value out of range instead: -5e37 still gets the range message, while -1e38
    // does not.
    const Case cases[] = {
        {"0", ""},
        {"999.9", ""},
        {" 12.5 ", ""},
        {"+7", ""},
        {"1000", range.c_str()},
        {"-5e37", range.c_str()},
        {"-0.01", range.c_str()},
        {"", "Value not valid"},
        {"   ", "Value not valid"},
        {"abc", "Value not valid"},
        {"12abc", "Value not valid"},
        {"nan", "Value not valid"},
        {"inf", "Value not valid"},
        {"-inf", "Value not valid"},
        {"1,5", "Value not valid"},
        {"0x10", "Value not valid"},
        {"2e39", "Value out of range"},
        {"1e39", "Value out of range"},
        {"-1e38", "Value out of range"},
        {"1e400", "Value out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ValueCheck check = CheckNumberText(c.text, 0.0f, 999.9f);
        // An empty expected message means the text is accepted, so ok must equal the message being
        // empty.
        EXPECT_EQ(check.ok, std::string(c.message).empty());
        EXPECT_EQ(check.message, c.message);
    }
}

TEST(ParamEditTest, TextLengthCountsCharacters) {
    EXPECT_TRUE(CheckTextLength("12345678", 8).ok);
    ValueCheck longer = CheckTextLength("123456789", 8);
    EXPECT_FALSE(longer.ok);
    EXPECT_EQ(longer.message, "Please enter no more than 8 characters.");
    // Sixteen bytes made of eight two-byte UTF-8 sequences pass a limit of 8, so length is counted
    // in characters, not bytes.
    EXPECT_TRUE(CheckTextLength("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 8).ok);
}

TEST(ParamEditTest, LevelAndEnumerationChoices) {
    // Levels 0 to 4 map to the same choice index, anything else gives -1, and choice -1 maps back
    // to level -1.
    EXPECT_EQ(LevelToChoice(0), 0);
    EXPECT_EQ(LevelToChoice(4), 4);
    EXPECT_EQ(LevelToChoice(5), -1);
    EXPECT_EQ(LevelToChoice(-1), -1);
    EXPECT_EQ(ChoiceToLevel(-1), -1);
    EXPECT_EQ(ChoiceToLevel(3), 3);

    CParam p(1);
    p.flags = kParamEnumerated;
    for (const char* t : {"Off", "On", "Auto"}) p.AddEnumText(t);
    // The stored number text becomes an index only if it names one of the three texts, so 9 and -1
    // both give -1.
    EXPECT_EQ(EnumChoiceOfText(p, "2"), 2);
    EXPECT_EQ(EnumChoiceOfText(p, "9"), -1);
    EXPECT_EQ(EnumChoiceOfText(p, "-1"), -1);
    // A real choice wins over the old text: choice 0 with stored 2 gives 0.
    EXPECT_EQ(EnumTextOfChoice(0, "2"), "0");
    // Nothing chosen (a stored value outside the texts) keeps the value.
    EXPECT_EQ(EnumTextOfChoice(-1, "9"), "9");
}

TEST(ParamEditTest, IPv4IsStrict) {
    EXPECT_EQ(FormatIPv4(*ParseIPv4("192.168.0.1")), "192.168.0.1");
    EXPECT_EQ(FormatIPv4(*ParseIPv4("10.0.0.5")), "10.0.0.5");
    EXPECT_EQ(FormatIPv4(*ParseIPv4("0.0.0.0")), "0.0.0.0");
    // Rejects surrounding spaces, three or five octets, empty octets, values above 255, signs,
    // letters, and the four-digit 0001. As a single field, 010 is accepted.
    for (const char* bad : {"", "256.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.4 ", " 1.2.3.4", "a.b.c.d", "1..2.3",
                            "0001.1.1.1", "1.2.3.-4", "1.2.3.4x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseIPv4(bad).has_value());
    }
    // One octet as typed into its field.
    for (const char* good : {"0", "7", "255", "010"}) EXPECT_TRUE(IsOctetText(good)) << good;
    for (const char* bad : {"", "256", "999", "1000", "-1", "1a", " 1"}) EXPECT_FALSE(IsOctetText(bad)) << bad;
}

TEST(ParamEditTest, DialogChoiceAndTitles) {
    struct Case {
        const char* table;
        const char* column;
        EditDialogKind kind;
    };
    // The kind depends on table and column together: in alarm_config only overrun_alarm gets
    // AlarmBits, and the other two columns shown fall back to General.
    const Case cases[] = {
        {"alarm_config", "overrun_alarm", EditDialogKind::AlarmBits},
        {"alarm_config", "clr_able_alarm", EditDialogKind::General},
        {"alarm_config", "powerfail_alarm", EditDialogKind::General},
        {"user_alarm_config", "user_alarm_x_config", EditDialogKind::AlarmBits},
        {"injector_config", "inj_plumbing", EditDialogKind::MeterBits},
        {"injector_config", "inj_prods", EditDialogKind::ProductBits},
        {"arm_config", "add_stop_disable", EditDialogKind::AdditiveBits},
        {"comm_config", "ip_addr", EditDialogKind::IPv4},
        {"comm_config", "dns_server", EditDialogKind::IPv4},
        {"system_config", "site_name", EditDialogKind::General},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(ChooseEditDialog(c.table, c.column), c.kind);
    }

    test::SyntheticConfig config;
    CParam p(1);
    p.displayName = "Rate";
    const CDirectory* injectors = config.WellKnown()[kSlotRecipeInj];
    // With 44 injectors per recipe, subdirectory 132 is the start of recipe 4 (132 / 44 = 3, shown
    // one-based). Slot 140 is 140 - 132 = 8 places in, so it shows as Injector 9.
    EXPECT_EQ(EditTitle(*injectors, injectors->GetSubdirectory(132), p, 140), "Recipe 4 Injector 9 : Rate");
    EXPECT_EQ(EditTitle(*config.WellKnown()[kSlotUserAlarm], nullptr, p, 2), "User Alarm 3 : Rate");
    EXPECT_EQ(EditTitle(*config.WellKnown()[kSlotSerialPort], nullptr, p, 0), "Serial Port 1 : Rate");
    EXPECT_EQ(EditTitle(*config.Find("system_config"), nullptr, p, 0), "System : Rate");
    EXPECT_EQ(EditTitle(*config.WellKnown()[kSlotLoadArmLayout], nullptr, p, 0), "System Layout : Rate");
    const CDirectory* pulse = config.WellKnown()[kSlotPulseIn];
    // Pulse input numbers are two digits, zero-padded: slot 1 shows as 02.
    EXPECT_EQ(EditTitle(*pulse, pulse->GetSubdirectory(1), p, 1), "Pulse Input 02 : Rate");
    EXPECT_EQ(EditTitle(*config.Find("meter_config", 7), nullptr, p, 7), "Meter 2 : Rate");

    // Only time_entry adds the second line pointing to the SD command; any other column gets the
    // first sentence alone.
    EXPECT_EQ(ReadOnlyMessage("time_entry"),
              "You can only read this program parameter.\nUse the SD command in Terminal Emulator to set time/date.");
    EXPECT_EQ(ReadOnlyMessage("other"), "You can only read this program parameter.");
}

TEST(ParamEditTest, EditFieldsAndOfflineStore) {
    CParam real(3);
    real.id = 77;
    real.dataType = kTypeReal;
    real.decimals = 2;
    real.SetSecurityLevel(1);
    // A NULL of the file reads as an empty value: nothing to show.
    real.SetValue("", 1);
    real.SetValue("2.5", 2);
    real.SetEditSlot(2);
    // EditSlot returns the parameter's set edit slot, 2, even when asked about slot 1.
    EXPECT_EQ(EditSlot(real, 1), 2);
    EditFields f = MakeEditFields(real, 1, "T");
    EXPECT_EQ(f.currentText, "");
    EXPECT_EQ(f.newText, "");
    // The help id follows the parameter id: id 77 gives 10077.
    EXPECT_EQ(f.helpId, 10077);
    EXPECT_EQ(f.level, 1);
    f = MakeEditFields(real, 2, "T");
    EXPECT_EQ(f.currentText, "2.5");
    EXPECT_EQ(f.newText, "2.50");

    // A real is stored formatted to its decimals, so 5 becomes 5.00; text is stored as typed,
    // leading spaces included.
    StoreEditedValue(real, 0, "5");
    EXPECT_EQ(real.GetValue(0), "5.00");

    CParam text(1);
    text.dataType = kTypeText;
    StoreEditedValue(text, 0, "  North Gate");
    EXPECT_EQ(text.GetValue(0), "  North Gate");
}

TEST(ParamEditTest, LevelChangeSpreadsToEveryParameterWithTheId) {
    test::SyntheticConfig config;
    // The first system screen's parameters all carry id 40 in this tree.
    CDirectory* system = config.Find("system_config");
    CParam* p = system->GetSubdirectory(2)->GetFirstParam();
    // ApplyLevelChange returns false for level -1 and for the level already set, and true only
    // when the level actually changes.
    EXPECT_FALSE(ApplyLevelChange(config.Head(), *p, -1));
    EXPECT_FALSE(ApplyLevelChange(config.Head(), *p, p->GetSecurityLevel()));
    EXPECT_TRUE(ApplyLevelChange(config.Head(), *p, 3));
    for (int k = 0; k < system->GetSubdirectoryCount(); ++k)
        EXPECT_EQ(system->GetSubdirectory(k)->GetFirstParam()->GetSecurityLevel(), 3);
    // Other ids keep their levels.
    EXPECT_EQ(config.Find("arm_config")->GetFirstSubdirectory()->GetFirstParam()->GetSecurityLevel(), 0);
}

}  // namespace
}  // namespace ferrolyn
