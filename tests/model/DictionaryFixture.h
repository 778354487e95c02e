/*
 * Builds a small in-memory SQLite database for tests from one fixed SQL script. The script creates
 * the core_* and var_* description tables, fills them with a few tables, columns, literals and
 * enumerations, and then creates the parameter tables those rows describe. OpenFixture opens a
 * fresh database, starts a transaction, and runs the script one statement at a time. It then
 * commits and hands the database to the caller. If opening, starting the transaction or any
 * statement fails, the caller gets nullptr instead of a half-built database.
 */
#pragma once
// A small dictionary that shows the numbering rules the template alone
// cannot: gaps in core_columns ids, editor mask 0, the "_id" column, a batch
// table that is the last one with index columns, flat "prove" tables.
#include <memory>

#include "model/CDbSQLite.h"

namespace ferrolyn::test {

// Each statement here must end with a semicolon directly followed by a newline, because
// OpenFixture splits the script on ";\n". A string literal containing that pair would be cut in
// two. A statement ending in ";" plus a space or the end of the text would never run. Comment
// lines starting with "--" are not split off; they are sent together with the statement that
// follows them.
inline const char* const kFixtureSql = R"SQL(
CREATE TABLE core_revisions (tarn4_revision INTEGER, ferrolyn_revision INTEGER);
INSERT INTO core_revisions VALUES (68352, 68352);
CREATE TABLE core_languages (column_name TEXT);
INSERT INTO core_languages VALUES ('english');
CREATE TABLE core_tables (core_tables_id INTEGER PRIMARY KEY, table_name TEXT, max_rows INTEGER,
  table_type TEXT, database_name TEXT);
CREATE TABLE core_columns (core_columns_id INTEGER PRIMARY KEY, table_id INTEGER, column_name TEXT, data_type TEXT);
CREATE TABLE core_literals (core_literals_id INTEGER PRIMARY KEY, english TEXT, user TEXT);
CREATE TABLE table_lits (table_id INTEGER, literal_id INTEGER);
CREATE TABLE var_enumerations (enum_group INTEGER, enum_value INTEGER, enum_literal_id INTEGER);
CREATE TABLE var_columns (var_columns_id INTEGER PRIMARY KEY, column_id INTEGER, table_id INTEGER,
  screen_id INTEGER, screen_index INTEGER, description_literal_id INTEGER, help_literal_id INTEGER,
  enumeration_group_id INTEGER, units_of_measure_id INTEGER, significant_digits INTEGER,
  radix_location INTEGER, max_value REAL, min_value REAL, var_security INTEGER, code INTEGER,
  comment TEXT, editor_mask INTEGER);

INSERT INTO core_tables VALUES (3, 'system_config', 1, 'parameters', 'pDB');
INSERT INTO core_tables VALUES (9, 'arm_meter_data', 36, 'parameters', 'pDB');
INSERT INTO core_tables VALUES (12, 'batch_data', 50, 'parameters', 'pDB');
INSERT INTO core_tables VALUES (14, 'prove_run', 6, 'parameters', 'pDB');
INSERT INTO core_tables VALUES (20, 'batch_product_data', 60, 'parameters', 'pDB');
INSERT INTO core_tables VALUES (30, 'core_things', 1, 'core', 'pDB');
INSERT INTO core_tables VALUES (40, 'injector_config', 44, 'parameters', 'pDB');

INSERT INTO core_literals VALUES (1, 'System', NULL);
INSERT INTO core_literals VALUES (2, 'Meter', NULL);
INSERT INTO core_literals VALUES (3, 'Batch', NULL);
INSERT INTO core_literals VALUES (4, 'Prove Run', NULL);
INSERT INTO core_literals VALUES (5, 'Batch Product', NULL);
INSERT INTO core_literals VALUES (10, 'Flow Rate Units', NULL);
INSERT INTO core_literals VALUES (11, 'Site Name', NULL);
INSERT INTO core_literals VALUES (12, 'Temperature Offset', NULL);
INSERT INTO core_literals VALUES (13, '-', NULL);
INSERT INTO core_literals VALUES (14, 'K Factor', NULL);
INSERT INTO core_literals VALUES (15, 'Batch Size', NULL);
INSERT INTO core_literals VALUES (16, 'Operator Passcode', NULL);
INSERT INTO core_literals VALUES (20, 'Units of flow rate shown and sent.', NULL);
INSERT INTO core_literals VALUES (30, 'GPM', NULL);
INSERT INTO core_literals VALUES (31, 'LPM', NULL);
INSERT INTO core_literals VALUES (32, 'BPH', NULL);

INSERT INTO table_lits VALUES (3, 1);
INSERT INTO table_lits VALUES (9, 2);
INSERT INTO table_lits VALUES (12, 3);
INSERT INTO table_lits VALUES (14, 4);
INSERT INTO table_lits VALUES (20, 5);

-- enum_value order differs from insertion order on purpose
INSERT INTO var_enumerations VALUES (1, 2, 32);
INSERT INTO var_enumerations VALUES (1, 0, 30);
INSERT INTO var_enumerations VALUES (1, 1, 31);

INSERT INTO core_columns VALUES (16, 3, 'system_config_id', 'INTEGER');
INSERT INTO core_columns VALUES (17, 3, 'flow_rate_units', 'INTEGER');
INSERT INTO core_columns VALUES (18, 3, 'internal_flag', 'INTEGER');
INSERT INTO core_columns VALUES (20, 3, 'site_name', 'TEXT');
INSERT INTO core_columns VALUES (22, 3, 'temp_offset', 'FLOAT');
INSERT INTO core_columns VALUES (23, 3, 'spare_col', 'INTEGER');
INSERT INTO core_columns VALUES (24, 3, 'op_passcode', 'SHA256');
INSERT INTO core_columns VALUES (40, 9, 'arm_meter_data_id', 'INTEGER');
INSERT INTO core_columns VALUES (41, 9, 'arm_no', 'INTEGER');
INSERT INTO core_columns VALUES (42, 9, 'mtr_no', 'INTEGER');
INSERT INTO core_columns VALUES (43, 9, 'k_factor', 'FLOAT');
INSERT INTO core_columns VALUES (50, 12, 'batch_data_id', 'INTEGER');
INSERT INTO core_columns VALUES (51, 12, 'recipe_no', 'INTEGER');
INSERT INTO core_columns VALUES (52, 12, 'batch_size', 'INTEGER');
INSERT INTO core_columns VALUES (60, 14, 'prove_run_id', 'INTEGER');
INSERT INTO core_columns VALUES (61, 14, 'arm_no', 'INTEGER');
INSERT INTO core_columns VALUES (80, 40, 'inj_type', 'INTEGER');
INSERT INTO core_columns VALUES (70, 20, 'batch_product_data_id', 'INTEGER');
INSERT INTO core_columns VALUES (71, 20, 'arm_no', 'INTEGER');
INSERT INTO core_columns VALUES (72, 20, 'prd_no', 'INTEGER');
INSERT INTO core_columns VALUES (73, 20, 'batch_size', 'INTEGER');

-- var_columns: id, column, table, screen, screen index, description, help, enum group, units,
--   significant digits, radix, max, min, security, code, comment, editor mask
INSERT INTO var_columns VALUES (100, 16, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (101, 17, 3, 1, 1, 10, 20, 1, 0, 1, 0, 2, 0, 3, 0, NULL, 3);
INSERT INTO var_columns VALUES (102, 18, 3, 1, 2, 10, 0, 0, 0, 1, 0, 1, 0, 1, 0, NULL, 0);
INSERT INTO var_columns VALUES (103, 20, 3, 1, 3, 11, 0, 0, 0, 0, 0, 20, 0, 6, 0, 'shown on reports', 2);
INSERT INTO var_columns VALUES (104, 22, 3, 1, 4, 12, 0, 0, 0, 3, -1, 99.9, -99.9, 2, 0, NULL, 1);
INSERT INTO var_columns VALUES (105, 23, 3, 1, 5, 13, 0, 0, 0, 1, 0, 9, 0, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (106, 24, 3, 1, 6, 16, 0, 0, 0, 0, 0, 64, 0, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (110, 41, 9, 2, 1, 14, 0, 0, 0, 1, 0, 6, 1, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (111, 42, 9, 2, 2, 14, 0, 0, 0, 1, 0, 6, 1, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (112, 43, 9, 2, 3, 14, 0, 0, 0, 6, 1, 9.9999, 0, 1, 0, NULL, 3);
INSERT INTO var_columns VALUES (120, 51, 12, 3, 1, 15, 0, 0, 0, 1, 0, 50, 1, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (121, 52, 12, 3, 2, 15, 0, 0, 0, 5, 0, 99999, -100, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (130, 61, 14, 4, 1, 14, 0, 0, 0, 1, 0, 6, 1, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (150, 80, 40, 6, 1, 14, 0, 0, 0, 1, 0, 3, 0, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (140, 71, 20, 5, 1, 15, 0, 0, 0, 1, 0, 6, 1, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (141, 72, 20, 5, 2, 15, 0, 0, 0, 1, 0, 6, 1, 1, 0, NULL, 1);
INSERT INTO var_columns VALUES (142, 73, 20, 5, 3, 15, 0, 0, 0, 5, 0, 99999, 0, 1, 0, NULL, 1);

CREATE TABLE system_config (system_config_id INTEGER, flow_rate_units INTEGER, internal_flag INTEGER,
  site_name TEXT, temp_offset REAL, spare_col INTEGER, op_passcode TEXT);
INSERT INTO system_config VALUES (1, 2, 0, 'Terminal ''North''', '1,25', 0, 'x');
CREATE TABLE arm_meter_data (arm_meter_data_id INTEGER, arm_no INTEGER, mtr_no INTEGER, k_factor REAL);
INSERT INTO arm_meter_data VALUES (1, 1, 1, 1.0);
INSERT INTO arm_meter_data VALUES (2, 1, 2, NULL);
-- A covering index would hand the values over in index order (NULL first).
CREATE INDEX arm_meter_k ON arm_meter_data (k_factor);
CREATE TABLE batch_data (batch_data_id INTEGER, recipe_no INTEGER, batch_size INTEGER);
CREATE TABLE prove_run (prove_run_id INTEGER, arm_no INTEGER);
CREATE TABLE injector_config (injector_config_id INTEGER PRIMARY KEY, inj_type, inj_recipe, inj_label);
INSERT INTO injector_config VALUES (1, 1, 2, 'a');
INSERT INTO injector_config VALUES (2, 3, 4, 'b');
CREATE TABLE batch_product_data (batch_product_data_id INTEGER, arm_no INTEGER, prd_no INTEGER, batch_size INTEGER);
)SQL";

// The returned pointer owns the database. On any failure, the early return of nullptr destroys the
// partly built database, so callers must check for null before use.
inline std::unique_ptr<CDbSQLite> OpenFixture() {
    auto db = std::make_unique<CDbSQLite>();
    if (!db->Open(":memory:") || !db->Execute("BEGIN")) return nullptr;
    // Execute runs one statement at a time.
    std::string sql = kFixtureSql;
    // start is the offset where the next statement begins, just past the previous ";\n".
    size_t start = 0;
    while (true) {
        // end is the offset of the semicolon itself. For example, the script opens with a newline,
        // so the first find lands on the ';' that closes "CREATE TABLE core_revisions (...)". The
        // substring then runs from offset 0 through that ';'.
        size_t end = sql.find(";\n", start);
        // Text after the last ";\n" is never executed. Here the raw string ends right after the
        // final newline, so nothing is left over and the loop simply stops.
        if (end == std::string::npos) break;
        // The length end - start + 1 keeps the trailing semicolon in the statement. The leading
        // newline and any "--" comment lines before the statement stay in it as well.
        std::string statement = sql.substr(start, end - start + 1);
        // Adding 2 skips both the semicolon and the newline, so the next search cannot find the
        // same ";\n" again.
        start = end + 2;
        // A chunk made only of spaces and newlines is skipped rather than sent to Execute. Tabs or
        // other characters count as content, so such a chunk would still be executed.
        if (statement.find_first_not_of(" \n") == std::string::npos) continue;
        // The first statement that Execute rejects ends the build. The statements before it have
        // already run inside the open transaction, but the whole database is discarded with the
        // returned nullptr.
        if (!db->Execute(statement)) return nullptr;
    }
    db->Execute("COMMIT");
    return db;
}

}  // namespace ferrolyn::test
