// Developer tool: prints what a configuration template's dictionary holds,
// table by table, as the program's loaders see it.
//   dictdump [DefaultTW4.dat]
#include <cstdio>
#include <exception>
#include <string>

#include "model/CDbSQLite.h"
#include "model/CSqlStatement.h"
#include "model/Dictionary.h"

namespace {

// Runs a query that should yield one integer, such as a COUNT(*), and returns the first column of
// its first row, or 0 when the query returns no rows.
int Count(ferrolyn::CDbSQLite& db, const std::string& sql) {
    auto st = db.CreateStatement(sql);
    return st->NextRow() ? st->GetInt(0) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The template path comes from the first argument, with a default file name when none is
    // given.
    const std::string path = argc > 1 ? argv[1] : "DefaultTW4.dat";
    try {
        ferrolyn::CDbSQLite db;
        // A failed open ends the tool with exit code 1 before any table is read.
        if (!db.OpenReadOnly(path)) {
            std::fprintf(stderr, "dictdump: cannot open %s\n", path.c_str());
            return 1;
        }
        ferrolyn::Dictionary dict;
        // Loads the dictionary's table maps from the open database, so the per-table index names,
        // labels and dimensions in the loop below come from dict and not from direct queries.
        dict.BuildTableMaps(db);

        // The header widths match the row format below field by field, so a change to one format
        // string needs the same change in the other.
        std::printf("%-4s %-20s %-10s %5s %4s %-34s %5s %5s %5s\n", "id", "table", "type", "rows", "dims",
                    "index names / label", "cols", "edit", "scrn");
        auto st = db.CreateStatement(
            "SELECT core_tables_id, table_name, table_type, max_rows FROM core_tables ORDER BY core_tables_id");
        // tables counts every row of core_tables, while configTables, editableConfig and valueRows
        // add up only tables whose type is "parameters" and feed the summary lines.
        int tables = 0, configTables = 0, editableConfig = 0;
        long long valueRows = 0;
        while (st->NextRow()) {
            const int id = st->GetInt(0);
            const std::string table = st->GetText(1);
            const std::string type = st->GetText(2);
            const int rows = st->GetInt(3);
            const std::string ids = std::to_string(id);
            // Each table's columns are found by its numeric id, spliced into the SQL as text.
            const int cols = Count(db, "SELECT COUNT(*) FROM core_columns WHERE table_id = " + ids);
            // Editable means listed in var_columns with a nonzero editor_mask, leaving out the
            // table's own key column, named after the table plus "_id" (for a table "arm_config"
            // that is "arm_config_id").
            const int editable =
                Count(db, "SELECT COUNT(*) FROM var_columns JOIN core_columns ON column_id = core_columns_id WHERE "
                          "var_columns.table_id = " +
                              ids + " AND editor_mask != 0 AND column_name != '" + table + "_id'");
            // Counts the distinct screens that show a column of this table, where screen_id 0
            // means the column is on no screen.
            const int screens = Count(db, "SELECT COUNT(DISTINCT screen_id) FROM var_columns WHERE screen_id != 0 "
                                          "AND table_id = " +
                                              ids);
            // dims becomes the comma-joined index names, then " / " and the table label: index
            // names a and b with label X give "a,b / X", and a table with no index names gives " /
            // X".
            std::string dims;
            if (const auto* names = dict.GetTableIndexNames(table)) {
                for (const auto& n : *names) dims += (dims.empty() ? "" : ",") + n;
            }
            dims += " / " + dict.GetTableLabel(table);
            std::printf("%-4d %-20s %-10s %5d %4d %-34s %5d %5d %5d\n", id, table.c_str(), type.c_str(), rows,
                        dict.GetTableDimensions(table), dims.c_str(), cols, editable, screens);
            ++tables;
            if (type == "parameters") {
                ++configTables;
                editableConfig += editable;
                // The max_rows of all configuration tables summed give the "configuration rows"
                // figure reported below.
                valueRows += rows;
            }
        }
        std::printf("\n");
        // Every table whose type is not "parameters" is counted as a data table.
        std::printf("tables: %d (configuration %d, data %d)\n", tables, configTables, tables - configTables);
        std::printf("editable configuration columns: %d\n", editableConfig);
        std::printf("columns: %d, var_columns: %d\n", Count(db, "SELECT COUNT(*) FROM core_columns"),
                    Count(db, "SELECT COUNT(*) FROM var_columns"));
        std::printf("literals: %d, enumeration texts: %d in %d groups, screens: %d\n",
                    Count(db, "SELECT COUNT(*) FROM core_literals"), Count(db, "SELECT COUNT(*) FROM var_enumerations"),
                    Count(db, "SELECT COUNT(DISTINCT enum_group) FROM var_enumerations"),
                    Count(db, "SELECT COUNT(*) FROM var_screens"));
        std::printf("configuration rows: %lld, program codes: %d\n", valueRows,
                    Count(db, "SELECT COUNT(*) FROM var_param_codes"));
        // What a Push All of this file sends: one value command per shown,
        // programmable parameter and non-empty value.
        long long values = 0;
        int levels = 0;
        // Selects the parameters a Push All covers: columns of configuration tables that have a
        // description literal, are on a screen (recipe_config columns count even without one),
        // have var_security below 6, and are not SHA256, the date or clock entry, or the row key.
        auto params = db.CreateStatement(
            "SELECT table_name, column_name FROM var_columns JOIN core_columns ON column_id = core_columns_id JOIN "
            "core_tables ON core_tables_id = var_columns.table_id WHERE table_type = 'parameters' AND "
            "description_literal_id != 0 AND (screen_id != 0 OR table_name = 'recipe_config') AND var_security < 6 "
            "AND data_type != 'SHA256' AND column_name NOT IN ('date_entry', 'clock_entry') AND column_name != "
            "table_name || '_id'");
        while (params->NextRow()) {
            const std::string table = params->GetText(0);
            const std::string column = params->GetText(1);
            // Each selected column adds one value command per row of its table whose value is not
            // the empty string, while levels counts one security level command per column whatever
            // its row count.
            values += Count(db, "SELECT COUNT(*) FROM " + table + " WHERE " + column + " != ''");
            ++levels;
        }
        std::printf("push all: %lld value commands, %d security level commands\n", values, levels);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dictdump: %s\n", e.what());
        return 1;
    }
}
