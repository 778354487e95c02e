/*
 * Builds the texts of the parameter list's rows and tracks which value slot each row edits.
 * BuildParamRows decides which subdirectories a selection covers. Before each subdirectory's rows
 * are made, it loads that instance's program codes into the shared cache, and MakeParamRow reads
 * them back by column name. Tables in the instance table are shown several instances at once, one
 * slot per instance, and EditSlotOfRow maps a list row back to that slot. ListFillMemory is a
 * single process-wide record of the last fill, kept by directory id and subdirectory index.
 */
#include "views/ParamRows.h"

#include <string_view>

#include "model/Param.h"
#include "model/ParamCodeCache.h"
#include "model/ValueCodec.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {

// One table that the list shows several instances of at once, with how many.
struct InstanceTable {
    const char* table;
    int count;
};
// Tables whose instances the list shows all at once.
constexpr InstanceTable kInstanceTables[] = {
    {"user_alarm_config", 10}, {"serial_port_config", 4}, {"inj_fc_config", 4},
    {"injector_config", 44},   {"recipe_inj_config", 44},
};

// Linear search by table name; 0 for any table not listed, which BuildParamRows reads as "show one
// subdirectory only".
int InstanceCount(const std::string& table) {
    for (const auto& t : kInstanceTables)
        if (table == t.table) return t.count;
    return 0;
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Does nothing unless both the cache and the database are set. A load error is shown in a message
// box, and the caller still goes on to build the rows.
void LoadCodes(const CodeSource& codes, const std::string& tables, int index) {
    if (!codes.cache || !codes.db) return;
    const std::string error = codes.cache->Load(*codes.db, tables, index, true);
    if (!error.empty()) ShowMessage(error, MB_OK | MB_ICONERROR, 0);
}

// Without a cache every row's code is empty.
std::string Code(const CodeSource& codes, const std::string& column) {
    return codes.cache ? codes.cache->Get(column) : std::string();
}

// For example, "Port" and 3 give "Port - 3".
std::string NumberedName(const std::string& name, int number) { return name + " - " + std::to_string(number); }

}  // namespace

// Rows for these columns are made with only description and code; MakeParamRow returns before
// value, comment and level.
bool IsLinkColumn(const std::string& column) {
    return column == "user_alarm_config_id" || column == "serial_port_config_id" || column == "injector_config_id" ||
           column == "inj_fc_config_id" || column == "inj_no";
}

std::string LevelText(const CParam& p) {
    // The empty level given to date and clock is what makes MakeParamRow mark them read only when
    // levels are shown.
    if (p.ColumnName() == "date_entry" || p.ColumnName() == "clock_entry") return {};
    return SecurityLevelNames[static_cast<size_t>(p.GetSecurityLevel())];
}

std::string RowValueText(const CParam& p, int slot) {
    // Enumerated values are stored as text and parsed from their leading number; add_stop_disable
    // needs the 64-bit parse and formatter, while every other enumeration is formatted from 32
    // bits.
    if (p.IsEnumerated()) {
        const std::string& text = p.GetValue(slot);
        if (p.ColumnName() == "add_stop_disable") return p.FormatEnumValue64(ParseLeadingUInt64(text));
        return p.FormatEnumValue(static_cast<uint32_t>(ParseLeadingInt32(text)));
    }
    return p.FormatValue(slot);
}

ParamListRow MakeParamRow(CParam& p, int slot, bool showLevels, const std::string& table, const CodeSource& codes) {
    ParamListRow row;
    row.param = &p;
    row.slot = slot;
    const std::string& column = p.ColumnName();
    // Id columns of the instance tables are numbered from 1 by slot: slot 0 shows "- 1".
    if ((table == "user_alarm_config" || table == "serial_port_config" || table == "injector_config" ||
         table == "inj_fc_config") &&
        Contains(column, "_id")) {
        row.description = NumberedName(p.GetDisplayName(), slot + 1);
    } else if (table == "recipe_inj_config" && Contains(column, "_no")) {
        // Recipe-injector slots run in blocks of 44 per recipe, so slot 45 gives 45 % 44 + 1 = 2,
        // the second injector of the second block.
        row.description = NumberedName(p.GetDisplayName(), slot % 44 + 1);
    } else {
        row.description = p.GetDisplayName();
    }
    row.code = Code(codes, column);
    row.link = IsLinkColumn(column);
    // A link row keeps empty value, comment and level.
    if (row.link) return row;
    row.value = RowValueText(p, slot);
    row.comment = p.GetCommentText();
    if (showLevels) {
        row.level = LevelText(p);
        if (row.level.empty()) {
            // The flag is set on the parameter itself, so it stays read only after this row is
            // gone; the comment is fetched again so it reflects the new flag.
            p.flags |= kParamReadOnly;
            row.comment = p.GetCommentText();
        }
    }
    return row;
}

std::string CodeTableList(const std::string& table, const std::string& subdirectoryName) {
    // A subdirectory named "Security Directory" uses security_config whatever its table is. The
    // two paired tables return a quoted list, e.g. "'system_config', 'feature_config'"; any other
    // table returns its bare name.
    if (subdirectoryName == "Security Directory") return "security_config";
    if (table == "system_config") return "'" + table + "', 'feature_config'";
    if (table == "comm_config") return "'" + table + "', 'prompt_config'";
    return table;
}

std::vector<ParamListRow> BuildParamRows(CSubdirectory* s, int currentRow, bool showLevels, const CodeSource& codes) {
    std::vector<ParamListRow> rows;
    if (!s || !s->Parent()) return rows;
    const CDirectory* parent = s->Parent();
    const std::string& table = parent->TableName();
    auto addAll = [&](const CSubdirectory* sub, int slot) {
        for (CParam& p : sub->Params()) rows.push_back(MakeParamRow(p, slot, showLevels, table, codes));
    };

    // Walks up to count subdirectories from s via GetNext, stopping early at the chain's end. Each
    // gets its own code load (index k + 1) and slot currentRow + k. For example,
    // serial_port_config with currentRow 0 gives slots 0 to 3 with code indexes 1 to 4.
    if (const int count = InstanceCount(table)) {
        const CSubdirectory* sub = s;
        for (int k = 0; k < count && sub; ++k, sub = sub->GetNext()) {
            LoadCodes(codes, table, k + 1);
            addAll(sub, currentRow + k);
        }
        return rows;
    }

    int index = 0;
    // Only pulse, digital and analog config tables load codes by the subdirectory's position;
    // every other table loads index 1.
    if (Contains(table, "_config") &&
        (Contains(table, "pulse_") || Contains(table, "dig_") || Contains(table, "analog_"))) {
        index = s->GetIndex();
        // The index is capped at the subdirectory count: with 8 subdirectories, index 10 becomes 8
        // and codes load for index 9.
        if (index >= parent->GetSubdirectoryCount()) index = parent->GetSubdirectoryCount();
    }
    LoadCodes(codes, CodeTableList(table, s->Name()), index + 1);
    addAll(s, currentRow);
    return rows;
}

int EditSlotOfRow(const CSubdirectory* current, int currentRow, int rowNumber) {
    // With no subdirectory, no parameters or a negative row, the current row itself is the slot.
    if (!current || current->GetParamCount() <= 0 || rowNumber < 0) return currentRow;
    // Each block of GetParamCount rows is one instance, matching BuildParamRows's slot currentRow
    // + k. With 5 parameters, row 12 lies in block 2, so the slot is currentRow + 2.
    return currentRow + rowNumber / current->GetParamCount();
}

bool ListFillMemory::Matches(const CDirectory* d, const CSubdirectory* s) const {
    // A null subdirectory compares as index -1; memory that was never remembered, or was
    // remembered with a null directory, never matches.
    return valid && d && d->GetId() == directoryId && (s ? s->GetIndex() : -1) == subdirectoryIndex;
}

void ListFillMemory::Remember(const CDirectory* d, const CSubdirectory* s) {
    // Remembering a null directory leaves the memory invalid, so the next fill keeps no focused
    // row.
    valid = d != nullptr;
    directoryId = d ? d->GetId() : 0;
    subdirectoryIndex = s ? s->GetIndex() : -1;
}

// One instance for the whole process, created on first use.
ListFillMemory& ListFillMemory::Instance() {
    static ListFillMemory memory;
    return memory;
}

}  // namespace ferrolyn
