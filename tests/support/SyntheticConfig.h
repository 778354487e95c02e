/*
 * Builds a chain of directories in its constructor, which tests hand to a document or search
 * directly. Add appends each directory and points the previous one's next link at it, so the
 * vector's order and the list's order agree. AddRows, AddSingle and AddScreens wrap Add for the
 * three shapes of parameter list used, and each fills its lists through MakeList. Build records
 * the directories with fixed roles in known_, which WellKnown returns. The arm, meter and product
 * directories are not recorded there and are reached through Find.
 */
#pragma once
// A configuration tree laid out the way an opened document lays it out:
// the root, the tables in dictionary order with six arms each followed by
// their six meters and six products, the communications directory last.
#include <memory>
#include <string>
#include <vector>

#include "model/Param.h"
#include "views/TreeShape.h"

namespace ferrolyn::test {

// One column for MakeList. A brace list that names only the column and label leaves the type
// integer, the security level 0 and the id 0; the system screens also pass level 1 and id 40.
struct ColumnSpec {
    std::string column;
    std::string name;
    int dataType = kTypeInteger;
    int level = 0;
    uint16_t id = 0;
};

class SyntheticConfig {
public:
    SyntheticConfig() { Build(); }

    // The root directory, which is the first one Build adds (id 999, "Config Directory").
    CDirectory* Head() const { return dirs_.front().get(); }
    // Hands the directories to a document (the list links stay).
    std::vector<std::unique_ptr<CDirectory>> TakeDirectories() { return std::move(dirs_); }
    const WellKnownDirectories& WellKnown() const { return known_; }
    // Matches on both table and row, and skips id 999. The root and the communications directory
    // both carry that id, and the root shares its table name with the load-arm layout, so
    // Find("load_arm_layout") gives the id-1 directory. Because meter rows are 6*a+m,
    // Find("meter_config", 7) gives the second meter of the second arm.
    CDirectory* Find(const std::string& table, int row = 0) const {
        for (const auto& d : dirs_)
            if (d->TableName() == table && d->GetCurrentRow() == row && d->GetId() != 999) return d.get();
        return nullptr;
    }

    // Each parameter gets one slot per row, and each slot holds its own index as text, so a value
    // shows which slot it came from; with 10 slots the last one holds "9". The maximum is fixed at
    // 9999.
    static ParamList MakeList(const std::vector<ColumnSpec>& specs, int slots) {
        ParamList list;
        for (const ColumnSpec& s : specs) {
            auto p = std::make_unique<CParam>(slots);
            p->SetColumnName(s.column);
            p->displayName = s.name;
            p->dataType = static_cast<uint8_t>(s.dataType);
            p->id = s.id;
            p->maximum = 9999;
            p->SetSecurityLevel(s.level);
            for (int k = 0; k < slots; ++k) p->SetValue(std::to_string(k), k);
            list.Append(std::move(p));
        }
        return list;
    }

private:
    // The raw pointer stays valid after the vector grows, because the object itself lives in its
    // unique_ptr.
    CDirectory* Add(int id, const std::string& table, int subs, int maxRows, int row, const std::string& display) {
        auto d = std::make_unique<CDirectory>(id, table, subs, maxRows, row);
        d->SetDisplayName(display);
        CDirectory* raw = d.get();
        if (!dirs_.empty()) dirs_.back()->SetNext(raw);
        dirs_.push_back(std::move(d));
        return raw;
    }
    // One list shared by every row subdirectory, named "label NN".
    CDirectory* AddRows(int id, const std::string& table, int rows, const std::string& display,
                        const std::string& label, const std::vector<ColumnSpec>& specs) {
        CDirectory* d = Add(id, table, 1, rows, 0, display);
        // The one list has a slot for every row, so a user alarm's ten rows read "0" to "9".
        d->SetSubdirectoryParams(0, MakeList(specs, rows));
        d->ShareFirstSubdirectoryParams();
        char name[64];
        for (int k = 0; k < d->GetSubdirectoryCount(); ++k) {
            // %2.2d pads to two digits, so the first of ten user alarms is named "User Alarm 01"
            // and the tenth "User Alarm 10".
            std::snprintf(name, sizeof name, "%s %2.2d", label.c_str(), k + 1);
            d->GetSubdirectory(k)->SetName(name);
        }
        return d;
    }
    CDirectory* AddSingle(int id, const std::string& table, const std::string& display,
                          const std::vector<ColumnSpec>& specs) {
        // One subdirectory, a one-slot list and a maximum of 0 rows.
        CDirectory* d = Add(id, table, 1, 0, 0, display);
        d->SetSubdirectoryParams(0, MakeList(specs, 1));
        d->GetFirstSubdirectory()->SetName("Unused Sub");
        return d;
    }
    CDirectory* AddScreens(int id, const std::string& table, int rows, int row, const std::string& display,
                           const std::vector<std::string>& screens) {
        // One subdirectory per screen name, each with a single column named after the table and
        // the screen's index, and one slot per row. For example, the third arm screen gets column
        // "arm_config_c2", labelled "Value 2", with 6 slots.
        CDirectory* d = Add(id, table, static_cast<int>(screens.size()), rows, row, display);
        for (size_t k = 0; k < screens.size(); ++k) {
            d->SetSubdirectoryParams(static_cast<int>(k), MakeList({{table + "_c" + std::to_string(k), "Value " + std::to_string(k)}}, rows));
            d->GetSubdirectory(static_cast<int>(k))->SetName(screens[k]);
        }
        return d;
    }

    void Build() {
        known_.fill(nullptr);
        // The root takes the load-arm layout's table name and id 999, which is why Find skips that
        // id.
        known_[kSlotConfigRoot] = Add(999, "load_arm_layout", 1, 0, 0, "Config Directory");
        known_[kSlotLoadArmLayout] = AddSingle(1, "load_arm_layout", "050 - Load Arm Layout",
                                               {{"num_physical_arms", "Physical Arms"}});
        // The system directory is not given a slot in known_; it has six screens, each holding one
        // integer at level 1 with id 40.
        CDirectory* system = Add(3, "system_config", 6, 0, 0, "System Directory");
        const char* systemScreens[] = {"Security Directory", "100 - System Setup", "200 - Units and Ticketing",
                                       "300 - Batch Control", "400 - Display and Keypad", "500 - Features and Options"};
        for (int k = 0; k < 6; ++k) {
            system->SetSubdirectoryParams(k, MakeList({{"sys_c" + std::to_string(k), "System value", kTypeInteger, 1, 40}}, 1));
            system->GetSubdirectory(k)->SetName(systemScreens[k]);
        }
        known_[kSlotAlarm] = AddSingle(4, "alarm_config", "600 - Alarms", {{"overrun_alarm", "Overrun Alarm"}});
        known_[kSlotUserAlarm] = AddRows(5, "user_alarm_config", 10, "900 - User Alarms", "User Alarm",
                                         {{"user_alarm_config_id", "User Alarm"}, {"user_alarm_x_config", "Action"},
                                          {"alarm_text", "Text", kTypeText}});
        known_[kSlotSerialPort] = AddRows(6, "serial_port_config", 4, "720 - Serial Ports", "Serial Port",
                                          {{"serial_port_config_id", "Port"}, {"baud", "Baud"}});
        known_[kSlotPulseIn] = AddRows(7, "pulse_in_config", 4, "800 - Pulse Inputs", "Pulse Input", {{"pulse_type", "Type"}});
        known_[kSlotPulseOut] = AddRows(8, "pulse_out_config", 2, "810 - Pulse Outputs", "Pulse Output", {{"pout", "Out"}});
        known_[kSlotDigIn] = AddRows(9, "dig_in_config", 4, "820 - Digital Inputs", "Digital Input", {{"dig_in_func", "Function"}});
        known_[kSlotDigOut] = AddRows(10, "dig_out_config", 4, "830 - Digital Outputs", "Digital Output", {{"dout", "Out"}});
        known_[kSlotAnalogIo] = AddRows(11, "analog_io_config", 2, "840 - Analog I/O", "Analog", {{"aio", "Io"}});
        // Arm a has row a, and its meters and products take rows 6a to 6a+5 of 36. So the third
        // arm (a = 2) owns meter and product rows 12 to 17.
        for (int a = 0; a < 6; ++a) {
            AddScreens(12, "arm_config", 6, a, "Arm " + std::to_string(a + 1),
                       {"1000 - Arm Setup", "1100 - Arm Flow Control", "1200 - Arm Additives", "1300 - Arm Ticket"});
            for (int m = 0; m < 6; ++m)
                AddScreens(13, "meter_config", 36, 6 * a + m, "Meter " + std::to_string(m + 1),
                           {"2000 - Meter Setup", "2100 - Valve Control", "2200 - Temperature",
                            "2300 - Density Measurement", "Solartron Densitometer", "Sarasota Densitometer",
                            "UGC Densitometer", "Other Densitometer"});
            for (int p = 0; p < 6; ++p)
                AddScreens(14, "product_config", 36, 6 * a + p, "Product " + std::to_string(p + 1),
                           {"3000 - Product Setup", "3100 - Volume Correction", "3200 - Product Limits",
                            "3300 - Product Blending", "3400 - Vapour Recovery"});
        }
        known_[kSlotInjSys] = AddSingle(15, "inj_sys_config", "1500 - Injector System", {{"inj_mode", "Mode"}});
        known_[kSlotInjector] = AddRows(16, "injector_config", 44, "1510 - Injectors", "Injector",
                                        {{"injector_config_id", "Injector"}, {"inj_plumbing", "Plumbing"}});
        known_[kSlotInjFc] = AddRows(17, "inj_fc_config", 4, "1520 - Injector Flow", "Flow Control",
                                     {{"inj_fc_config_id", "Flow Control"}, {"fc_rate", "Rate"}});
        known_[kSlotRecipe] = AddRows(18, "recipe_config", 8, "Recipe Directory", "Recipe",
                                      {{"recipe_used", "Recipe Used"}, {"recipe_name", "Name", kTypeText}});
        // 8 recipes times 44 injectors gives 352 rows, one per pair.
        CDirectory* recipeInj = AddRows(19, "recipe_inj_config", 8 * 44, "recipe_inj_config", "unused",
                                        {{"inj_no", "Injector"}, {"inj_rate", "Rate"}});
        // k/44+1 names the recipe, so rows 0 to 43 are "Recipe 1 Injector" and row 44 starts
        // "Recipe 2 Injector".
        for (int k = 0; k < recipeInj->GetSubdirectoryCount(); ++k)
            recipeInj->GetSubdirectory(k)->SetName("Recipe " + std::to_string(k / 44 + 1) + " Injector");
        known_[kSlotRecipeInj] = recipeInj;
        known_[kSlotSplitArch] = AddSingle(20, "split_arch", "1600 - Split Architecture", {{"split_mode", "Mode"}});
        // Both bays share id 21 and the table name, have two rows each, and differ only in their
        // current row, 0 or 1.
        known_[kSlotBayA] = Add(21, "bay_config", 1, 2, 0, "Bay A");
        known_[kSlotBayB] = Add(21, "bay_config", 1, 2, 1, "Bay B");
        for (int b : {kSlotBayA, kSlotBayB}) {
            known_[b]->SetSubdirectoryParams(0, MakeList({{"bay_name", "Bay Name", kTypeText}}, 2));
            known_[b]->ShareFirstSubdirectoryParams();
            known_[b]->GetSubdirectory(0)->SetName("Bay 01");
            known_[b]->GetSubdirectory(1)->SetName("Bay 02");
        }
        // Id 999 keeps Find from ever returning the communications directory.
        known_[kSlotComm] = AddSingle(999, "comm_config", "Communications",
                                      {{"ip_addr", "IP Address", kTypeIPv4}, {"prompt_mode", "Prompt Mode"}});
    }

    std::vector<std::unique_ptr<CDirectory>> dirs_;
    // Build clears every slot to null first, so a slot Build does not assign stays null.
    WellKnownDirectories known_{};
};

// A layout where every arm has one meter with one product.
inline ArmLayout SimpleLayout(int arms) {
    // Walks all six arms whatever arms is. Arms past the count get 0 meters and 0 products, so
    // SimpleLayout(2) gives meter counts 1, 1, 0, 0, 0, 0. Only the first product entry of each
    // arm is set.
    ArmLayout l;
    l.armCount = arms;
    for (int a = 0; a < 6; ++a) {
        l.meterCount[static_cast<size_t>(a)] = a < arms ? 1 : 0;
        l.productCount[static_cast<size_t>(a)][0] = a < arms ? 1 : 0;
    }
    return l;
}

}  // namespace ferrolyn::test
