/*
 * Holds the SQL text that builds the data dictionary, the reference parameter lists, the
 * per-parameter literal and enumeration lookups and the column dictionary. Most are constants;
 * small functions splice in a table id, a quoted language column or quoted names. Statements with
 * ?1 are bound by their caller. Only kReferenceParams goes through snprintf. The column
 * dictionary's per-table query is assembled from two halves around the chosen language column.
 */
#pragma once
// The statements that build the dictionaries, shared with the benchmark that
// measures SQLite alone stepping the same rows.
#include <cstdio>
#include <string>

namespace ferrolyn::sql {

// Data dictionary, in build order.
inline constexpr const char* kColumnsAndVarIds =
    "select core_columns.table_id, table_name, column_name, var_columns_id from core_columns left join var_columns "
    "left join core_tables where var_columns.column_id = core_columns_id and core_tables_id = core_columns.table_id "
    "order by core_columns.table_id asc";

// Keeps editable columns only. It leaves out a table's own <table>_id column, core_ and var_
// tables, and columns whose editor_mask is 0. Rows are sorted by table id, then by column id.
inline constexpr const char* kColumnKeys =
    "SELECT core_tables.core_tables_id, core_columns.core_columns_id, core_tables.table_name, "
    "core_columns.column_name FROM core_columns LEFT JOIN core_tables ON core_columns.table_id = "
    "core_tables.core_tables_id LEFT JOIN var_columns ON core_columns.core_columns_id = var_columns.column_id "
    "WHERE core_columns.column_name NOT LIKE table_name || '_id' AND core_tables.table_name NOT LIKE 'core_%%' "
    "AND core_tables.table_name NOT LIKE 'var_%%' AND NOT var_columns.editor_mask = 0 ORDER BY "
    "core_tables.core_tables_id ASC, core_columns.core_columns_id ASC";

// Returns one row per table that has a table_lits entry, skipping names that contain core or var.
// count is how many of the five index columns the table has. A table with none gets 0, because the
// left join leaves offset_count null there. english is the record label.
inline constexpr const char* kTableRecords =
    "SELECT (CASE WHEN count_cols.offset_count IS NOT NULL THEN count_cols.offset_count ELSE 0 END) AS count, "
    "core_tables.table_name, core_tables.core_tables_id, core_tables_row_lits.english FROM core_tables, table_lits "
    "LEFT JOIN (   SELECT COUNT(core_columns.column_name) AS offset_count, core_columns.table_id AS table_id   "
    "FROM core_columns   WHERE core_columns.column_name IN ('arm_no', 'prd_no', 'recipe_no', 'inj_no', 'mtr_no')  "
    " GROUP BY core_columns.table_id ) AS count_cols ON core_tables.core_tables_id = count_cols.table_id LEFT JOIN "
    "core_literals AS core_tables_row_lits ON core_tables_row_lits.core_literals_id = table_lits.literal_id WHERE "
    "core_tables.table_name NOT LIKE '%core%' AND core_tables.table_name NOT LIKE '%var%' AND table_lits.table_id = "
    "core_tables.core_tables_id ORDER BY core_tables.core_tables_id ASC";

// Returns the index columns of every table that has any, grouped by table id and, within a table,
// in core_columns_id order.
inline constexpr const char* kIndexNames =
    "SELECT core_columns.column_name, core_tables.table_name, core_tables.core_tables_id FROM core_columns JOIN "
    "core_tables ON core_columns.table_id = core_tables.core_tables_id WHERE core_columns.column_name IN ('arm_no', "
    "'prd_no', 'recipe_no', 'inj_no', 'mtr_no') ORDER BY core_tables.core_tables_id ASC, "
    "core_columns.core_columns_id ASC";

// For one table, drops SHA256 passcode columns, the table's own <table>_id column and columns with
// editor_mask 0. It returns each remaining column's English description with its limits, type and
// security, in column id order.
inline constexpr const char* kReferenceParams =
    "Select var_columns_id, column_id, english, enumeration_group_id, description_literal_id, help_literal_id, "
    "units_of_measure_id, significant_digits, radix_location, max_value, min_value, data_type, column_name, "
    "table_name, max_rows, var_columns.table_id, var_security, code, comment FROM var_columns LEFT JOIN "
    "core_columns ON var_columns.column_id = core_columns.core_columns_id LEFT JOIN core_tables ON "
    "var_columns.table_id = core_tables.core_tables_id LEFT JOIN core_literals ON "
    "var_columns.description_literal_id = core_literals.core_literals_id WHERE NOT (column_name LIKE "
    "'%%passcode%%' AND core_columns.data_type = 'SHA256') AND core_columns.column_name NOT LIKE table_name || "
    "'_id' AND core_tables_id = %d AND NOT editor_mask = 0 ORDER BY core_columns.core_columns_id ASC";
// printf-formatted with the table id, so the passcode pattern becomes
// '%passcode%'.
inline std::string ReferenceParams(int tableId) {
    char text[2048];
    // snprintf never writes past the 2048 bytes, so a text that did not fit would be cut short
    // rather than overflow.
    std::snprintf(text, sizeof text, kReferenceParams, tableId);
    return text;
}

// Parameter loader, per parameter: ?1 the enumeration group / help literal.
inline constexpr const char* kEnumTexts =
    "Select english, core_literals_id FROM core_literals, var_enumerations WHERE "
    "core_literals.core_literals_id = var_enumerations.enum_literal_id AND var_enumerations.enum_group=?1 "
    "ORDER BY var_enumerations.enum_value ASC";
// Runs once per parameter. IndexDictionaryLookups gives core_literals a key on core_literals_id,
// so this is a search rather than a scan of the table.
inline constexpr const char* kHelpText = "SELECT english FROM core_literals WHERE core_literals_id=?1";
// The values of one column, every row; the names are quoted identifiers.
inline std::string ValuesOf(const std::string& quotedColumn, const std::string& quotedTable) {
    // The names are spliced in as given, so the caller must pass them already quoted. Ordering by
    // rowid returns the values in stored order.
    return "SELECT " + quotedColumn + " FROM " + quotedTable + " ORDER BY rowid";
}

// Column dictionary.
inline constexpr const char* kColumnTables =
    "SELECT DISTINCT core_tables_id, table_name, table_type, max_rows, core_table_lits.english FROM "
    "var_columns, table_lits JOIN core_tables ON core_tables.core_tables_id = var_columns.table_id JOIN "
    "core_literals AS core_table_lits ON table_lits.literal_id = core_table_lits.core_literals_id WHERE "
    "editor_mask != 0 AND table_lits.table_id = var_columns.table_id ORDER BY core_tables_id ASC";
// Each row names a column of core_literals that holds one language's texts. The chosen one,
// quoted, fills the gap in the per-table column query and in ColumnEnumTexts.
inline constexpr const char* kLanguage = "SELECT column_name FROM core_languages;";
// The language column (quoted) goes between the two halves; ?1 the table id.
inline constexpr const char* kTableColumnsHead = "Select column_name, data_type, core_columns_id, ";
// Head, quoted language column and tail together select, for table ?1, each editable column except
// the table's own _id column, in core_columns_id order. The fourth result is the column's
// description in that language.
inline constexpr const char* kTableColumnsTail =
    ", max_rows, min_value, max_value, significant_digits, radix_location, enumeration_group_id, "
    "table_name, editor_mask FROM core_columns, var_columns, core_literals, core_tables WHERE "
    "core_columns.table_id = ?1 AND core_columns.core_columns_id=var_columns.column_id AND "
    "core_literals.core_literals_id=var_columns.description_literal_id AND "
    "core_tables.core_tables_id=core_columns.table_id AND core_columns.column_name NOT LIKE table_name || "
    "'_id' AND NOT editor_mask = 0 ORDER BY core_columns_id ASC;";
// ?1 the enumeration group.
inline std::string ColumnEnumTexts(const std::string& quotedLanguage) {
    // Yields pairs of enum_value and that value's text in the given language, in value order.
    return "SELECT var_enumerations.enum_value, core_literals." + quotedLanguage +
           " FROM var_enumerations, core_literals WHERE var_enumerations.enum_group=?1 AND "
           "core_literals.core_literals_id=var_enumerations.enum_literal_id ORDER BY var_enumerations.enum_value ASC;";
}

}  // namespace ferrolyn::sql
