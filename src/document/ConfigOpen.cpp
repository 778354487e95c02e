/*
 * Opens a configuration file into a ConfigDocument after checking that its path names a readable
 * regular file. A .k3x file is imported into the template's tree; any other file is opened
 * read-only, checked for damage, and its revision decides whether it is refused, migrated or
 * loaded. Loading builds the directory tree from the file's own dictionary through TreeBuilder:
 * one CDirectory per parameter table, each arm with its meters and products, two bays, and a
 * Communications directory last. Each directory is filled by a parameter query. ReadDocConfig then
 * reads the link settings from doc_config and fills in defaults, and SetUpLink opens the port and
 * connects or goes offline. Anything the document cannot hold is gathered in LoadNotes and logged
 * and printed before the document is used.
 */
#include "document/ConfigOpen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "document/ConfigDocument.h"
#include "document/ConfigMigration.h"
#include "document/K3XImport.h"
#include "document/UnsavedValues.h"
#include "link/CommSettings.h"
#include "link/PortTable.h"
#include "model/AsciiCase.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/FileBounds.h"
#include "model/LoadNotes.h"
#include "model/ParamLoader.h"
#include "platform/NumberParse.h"
#include "base/BusyCounter.h"
#include "base/ErrorLog.h"
#include "base/Messages.h"
#include "base/Startup.h"

namespace ferrolyn {

namespace {

// Id of the config root and the Communications directory; LoadDirectories skips every directory
// that has it.
constexpr int kRootId = 999;
// At most this many screens are listed per directory; further screen rows are dropped.
constexpr int kScreenSlots = 10;

// Shared head of every parameter query, so each query returns the same columns in the same order.
const char* const kParamColumns =
    "Select var_columns_id, column_id, english, enumeration_group_id, description_literal_id, help_literal_id, "
    "units_of_measure_id, significant_digits, radix_location, max_value, min_value, data_type, column_name, "
    "table_name, max_rows, var_columns.table_id, var_security, code, comment ";

// Why a path cannot be opened as a file, or empty when it can be tried.
std::string FileProblem(const std::string& path) {
    // A stat failure with EACCES reads as permission denied, and any other stat failure reads as
    // not found. access then checks read permission on a regular file.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == EACCES) return path + " cannot be read: permission denied.";
        return path + " not found.";
    }
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file.";
    if (::access(path.c_str(), R_OK) != 0) return path + " cannot be read: permission denied.";
    return {};
}

// The number a doc_config value starts with, when it lies between low and
// high; otherwise nothing, and a note that names the key and the value.
std::optional<long long> DocConfigNumber(const std::string& key, const std::string& value, long long low,
                                         long long high, LoadNotes* notes) {
    // Only the leading number counts, with leading spaces, tabs and a plus sign allowed: '42abc'
    // gives 42 and ' +7' gives 7.
    std::optional<long long> number =
        ParseLeadingNumber<long long>(value, {.blanks = NumberSyntax::Blanks::SpacesAndTabs, .plus = true});
    // A fraction, an exponent or a hexadecimal prefix makes it another
    // number than its leading digits: '1e2' is no station 1, '0x7F000001'
    // no address 0.0.0.0.
    if (number && value.find_first_of(".eExX") != std::string::npos &&
        !ParseNumber<long long>(value, {.blanks = NumberSyntax::Blanks::SpacesAndTabs, .plus = true}))
        number.reset();
    // Both bounds are inclusive. A value out of range, or not a number, is noted when notes is
    // given and yields nothing.
    if (number && *number >= low && *number <= high) return number;
    if (notes)
        notes->Add("doc_config#" + key, "doc_config " + key + " '" + value +
                                             "' is not a number the document can use; it keeps its default.");
    return std::nullopt;
}

// Any int is accepted; an unusable value gives fallback, so 'abc' with fallback -1 gives -1 and a
// note.
int DocConfigInt(const std::string& key, const std::string& value, LoadNotes* notes, int fallback) {
    return static_cast<int>(
        DocConfigNumber(key, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), notes)
            .value_or(fallback));
}

// Prints number with format into a 64-byte buffer, then appends text: Format("%03d - ", 7, "Bay")
// gives "007 - Bay".
std::string Format(const char* format, int number, const std::string& text) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, number);
    return buffer + text;
}

// Query for all of one parameter table's columns. Except in the four tables named, columns
// matching the table's name followed by anything and _id are left out, as is column id 1673.
// Except in recipe_config, columns on screen 0 are left out too.
std::string TableLoadSql(int tableId, const std::string& table) {
    std::string sql = std::string(kParamColumns) +
                      "FROM var_columns, core_columns, core_tables, core_literals WHERE "
                      "core_tables.table_type='parameters' AND core_tables.core_tables_id=" +
                      std::to_string(tableId) +
                      " AND var_columns.table_id = core_tables.core_tables_id AND "
                      "var_columns.description_literal_id=core_literals.core_literals_id AND "
                      "var_columns.column_id=core_columns.core_columns_id ";
    if (table != "injector_config" && table != "inj_fc_config" && table != "serial_port_config" &&
        table != "user_alarm_config")
        sql += "AND core_columns.column_name NOT LIKE core_tables.table_name ||  '%_id' AND column_id != 1673 ";
    if (table != "recipe_config") sql += "AND var_columns.screen_id != 0 ";
    return sql;
}

// The dictionary tables an open reads, besides the value tables they name.
constexpr const char* kDictionaryTables[] = {
    "core_tables", "core_columns", "var_columns", "var_screens", "core_literals", "var_enumerations",
    "core_table_row_desc_lits", "doc_config"};
// A table id is one byte of a parameter id.
constexpr long long kMaxDictionaryTables = 255;

// The id of the first row of `table` whose `column` is NULL, or "" when
// none is. The open's queries join and filter on these names, and a NULL
// one drops its row before any check could see it.
std::string FirstUnnamedRow(CDbSQLite& db, const char* table, const char* idColumn, const char* column) {
    // Table and column names are pasted into the SQL as given; every caller passes fixed names.
    auto st = db.CreateStatement(std::string("SELECT ") + idColumn + " FROM " + table + " WHERE " + column +
                                 " IS NULL LIMIT 1");
    if (!st->NextRow()) return {};
    return st->IsNull(0) ? std::string("without an id") : std::to_string(st->GetInt64(0));
}

// A screen's shown name and var_screens_id; id 0 marks an entry that was never filled.
struct ScreenEntry {
    std::string name;
    int id = 0;
};

// Builds the document's directory tree from one open database. Build clears the tree first, so it
// can run on a document that already holds one.
class TreeBuilder {
public:
    TreeBuilder(ConfigDocument& doc, CDbSQLite& db, const Dictionary& dictionary, LoadNotes* notes)
        : doc_(doc), db_(db), dictionary_(dictionary), notes_(notes) {}

    // The dictionary checks come before any query that joins on table or column names.
    // LoadDirectories walks the list that BuildDirectoryList made, and Communications is appended
    // after that walk.
    void Build() {
        doc_.ClearTree();
        RequireReadableDictionary(db_);
        IndexDictionaryLookups(db_);
        BuildDirectoryList();
        LoadDirectories();
        AppendCommunications();
    }

private:
    void BuildDirectoryList() {
        // The root is registered as kDirConfig, and its kRootId makes LoadDirectories skip it.
        auto root = std::make_unique<CDirectory>(kRootId, "load_arm_layout", 1, 0, 0);
        root->SetDisplayName("Config Directory");
        doc_.SetWellKnown(kDirConfig, doc_.AppendDirectory(std::move(root)));

        struct Table {
            int id;
            std::string name;
            int maxRows;
        };
        std::vector<Table> tables;
        auto st = db_.CreateStatement("Select core_tables_id,table_name,max_rows FROM core_tables WHERE table_type='parameters'");
        // A file with more than kMaxDictionaryTables parameter tables is refused by RowLimit.
        RowLimit limit("core_tables", kMaxDictionaryTables);
        while (st->NextRow()) {
            limit.Count();
            // A table without a name would silently lose its directories.
            if (st->IsNull(1))
                throw FileDataError("core_tables row " + std::to_string(st->GetInt64(0)) + " names no table.");
            const std::string name = st->GetText(1);
            const long long rows = st->GetInt64(2);
            // max_rows is checked by RequireTableRows before it is narrowed to int.
            RequireTableRows(&dictionary_, name, rows);
            tables.push_back({st->GetInt(0), name, static_cast<int>(rows)});
        }
        // Both stay 0 when the file has no such table, and the arm loop still adds those
        // directories with id 0.
        int meterId = 0, productId = 0;
        for (const auto& t : tables) {
            if (t.name == "meter_config") meterId = t.id;
            if (t.name == "product_config") productId = t.id;
        }

        // A table of one row gets maxRows 0 for its directory, so system_config with max_rows 1 is
        // made with 0. row is the table row the directory stands for, as the bay naming reads it
        // back.
        auto add = [&](int id, const std::string& name, int subs, int maxRows, int row) {
            auto dir = std::make_unique<CDirectory>(id, name, subs, maxRows == 1 ? 0 : maxRows, row);
            dir->SetDisplayName(name);
            doc_.AppendDirectory(std::move(dir));
        };
        for (const auto& t : tables) {
            const std::string& n = t.name;
            // None of these gets a directory of its own here: meters and products are added under
            // each arm, comm_config and prompt_config go into Communications, and the rest are not
            // shown.
            if (n == "security_config" || n == "comm_config" || n == "prompt_config" || n == "meter_config" ||
                n == "product_config" || n == "feature_config")
                continue;
            if (n == "system_config") {
                add(t.id, n, 6, t.maxRows, 0);
            } else if (n == "arm_config") {
                // Each arm a is followed by its kArmSlots meter and product directories, whose
                // rows are kArmSlots * a + m; the second meter of arm 1 is row kArmSlots + 1.
                for (int a = 0; a < kArmSlots; ++a) {
                    add(t.id, n, 4, t.maxRows, a);
                    for (int m = 0; m < kArmSlots; ++m) add(meterId, "meter_config", 8, 36, kArmSlots * a + m);
                    for (int p = 0; p < kArmSlots; ++p) add(productId, "product_config", 5, 36, kArmSlots * a + p);
                }
            } else if (n == "bay_config") {
                // Two directories for the one bay table, rows 0 and 1, which LoadDirectories names
                // Bay A and Bay B.
                add(t.id, n, 1, t.maxRows, 0);
                add(t.id, n, 1, t.maxRows, 1);
            } else {
                add(t.id, n, 1, t.maxRows, 0);
            }
        }
    }

    // Returns the last non-empty English text of the table's row-description literals that the
    // query returns, or an empty text when there is none.
    std::string RowLabel(int tableId) {
        auto st = db_.CreateStatement(
            "SELECT english FROM core_literals, core_table_row_desc_lits where table_id=?1 "
            "and (core_literals_id=literal_id_1 or core_literals_id=literal_id_2 or core_literals_id=literal_id_3)");
        st->Bind(1, tableId);
        std::string label;
        while (st->NextRow()) {
            const std::string& text = st->GetText(0);
            if (!text.empty()) label = text;
        }
        return label;
    }

    void LoadDirectories() {
        for (const auto& owned : doc_.Directories()) {
            CDirectory* dir = owned.get();
            // Skips the root, both through its pointer and through its id.
            if (dir == doc_.GetConfigDirectory() || dir->GetId() == kRootId) continue;
            const std::string table = dir->TableName();
            const bool screens = table == "system_config" || table == "arm_config" || table == "meter_config" ||
                                 table == "product_config";
            // The screen tables replace this list with one per screen.
            if (!screens) dir->SetSubdirectoryParams(0, LoadParameters(db_, dictionary_, TableLoadSql(dir->GetId(), table), dir, notes_));

            {
                // Each matching screen overwrites the display name, so the last one the query
                // returns wins. "Markings & Notices" keeps its text, and any other title becomes
                // "012 - Title" for var_num 12. The branches below may rename the directory again.
                auto st = db_.CreateStatement(
                    "SELECT english, var_num FROM core_literals, var_screens, var_columns WHERE var_columns.table_id = ?1 "
                    "AND core_literals.core_literals_id = var_screens.screen_lit_id AND var_screens.var_screens_id = "
                    "var_columns.screen_id AND var_columns.screen_index = 1");
                st->Bind(1, dir->GetId());
                while (st->NextRow()) {
                    std::string english = st->GetText(0);
                    dir->SetDisplayName(english == "Markings & Notices" ? english
                                                                        : Format("%03d - ", st->GetInt(1), english));
                }
            }

            // Registers the directories that other code finds through a well-known slot.
            if (table == "load_arm_layout") doc_.SetWellKnown(kDirLoadArmLayout, dir);
            else if (table == "pulse_in_config") doc_.SetWellKnown(kDirPulseIn, dir);
            else if (table == "pulse_out_config") doc_.SetWellKnown(kDirPulseOut, dir);
            else if (table == "dig_in_config") doc_.SetWellKnown(kDirDigIn, dir);
            else if (table == "dig_out_config") doc_.SetWellKnown(kDirDigOut, dir);
            else if (table == "analog_io_config") doc_.SetWellKnown(kDirAnalogIo, dir);
            else if (table == "split_arch") doc_.SetWellKnown(kDirSplitArch, dir);
            else if (table == "alarm_config") doc_.SetWellKnown(kDirAlarm, dir);
            else if (table == "inj_sys_config") doc_.SetWellKnown(kDirInjSys, dir);
            else if (table == "bay_config") {
                // Row 0 is Bay A, and any other row is Bay B.
                bool bayA = dir->GetCurrentRow() == 0;
                dir->SetDisplayName(bayA ? "Bay A" : "Bay B");
                doc_.SetWellKnown(bayA ? kDirBayA : kDirBayB, dir);
            } else if (table == "system_config") {
                dir->SetDisplayName("System Directory");
                LoadSystemScreens(dir);
            } else if (screens) {
                LoadTableScreens(dir);
            }

            // Screen directories name their subdirectories in LoadScreen instead.
            if (!screens) NameRowSubdirectories(dir);
        }
    }

    void NameRowSubdirectories(CDirectory* dir) {
        const std::string& table = dir->TableName();
        // Row directories name each row from the table's row label, padded to two digits: label
        // 'Injector' with k 0 gives 'Injector 01'. recipe_inj_config rows are named 'Recipe n
        // Injector' with n = k / 44 + 1, so k 44 gives Recipe 2.
        if (dir->HasRowSubdirectories()) {
            std::string label = RowLabel(dir->GetId());
            for (int k = 0; k < dir->GetSubdirectoryCount(); ++k) {
                char name[128];
                if (table == "recipe_inj_config")
                    std::snprintf(name, sizeof name, "Recipe %d %s", k / 44 + 1, "Injector");
                else
                    std::snprintf(name, sizeof name, "%s %2.2d", label.c_str(), k + 1);
                dir->GetSubdirectory(k)->SetName(name);
            }
            // Every row subdirectory shares the first one's parameter list.
            dir->ShareFirstSubdirectoryParams();
            if (table == "recipe_config") {
                doc_.SetWellKnown(kDirRecipe, dir);
                dir->SetDisplayName("Recipe Directory");
            } else if (table == "recipe_inj_config") {
                doc_.SetWellKnown(kDirRecipeInj, dir);
            } else if (table == "user_alarm_config") {
                doc_.SetWellKnown(kDirUserAlarm, dir);
            } else if (table == "serial_port_config") {
                doc_.SetWellKnown(kDirSerialPort, dir);
            } else if (table == "injector_config") {
                doc_.SetWellKnown(kDirInjector, dir);
            } else if (table == "inj_fc_config") {
                doc_.SetWellKnown(kDirInjFc, dir);
            }
        } else {
            // A directory without row subdirectories still has a first one, which holds its
            // parameters.
            dir->GetFirstSubdirectory()->SetName("Unused Sub");
        }
        // Counts every row's copy of the parameters: 20 parameters in 12 rows add 240 to the
        // document.
        const int count = dir->GetFirstSubdirectory()->GetParamCount();
        dir->SetParamCount(count);
        doc_.AddParamCount(count * dir->GetSubdirectoryCount());
    }

    // Callers keep slot below the subdirectory count, so sub is found and the list is counted.
    void LoadScreen(CDirectory* dir, int slot, const ScreenEntry& entry, const std::string& sql) {
        ParamList list = LoadParameters(db_, dictionary_, sql, dir, notes_);
        CSubdirectory* sub = dir->GetSubdirectory(slot);
        if (!sub) return;
        sub->SetName(entry.name);
        doc_.AddParamCount(list.Count());
        dir->SetSubdirectoryParams(slot, std::move(list));
    }

    // Slot 0 is kept for the Security Directory screen, which the query also reaches through
    // var_screens_id 26 whatever its table. Other screens fill slots 1 to 9 in query order, named
    // like '3 - Title'. Without a Security Directory row, slot 0 keeps id 0 and is skipped below.
    void LoadSystemScreens(CDirectory* dir) {
        doc_.SetWellKnown(kDirSystemWork, dir);
        std::vector<ScreenEntry> entries(1);
        auto st = db_.CreateStatement(
            "Select english, var_screens_id, var_num FROM var_screens,var_columns,core_literals "
            "WHERE (table_id = ?1 OR var_screens.var_screens_id = 26) "
            "AND var_columns.screen_id = var_screens.var_screens_id AND var_columns.screen_index = 1 "
            "AND var_screens.screen_lit_id = core_literals.core_literals_id");
        st->Bind(1, dir->GetId());
        while (st->NextRow()) {
            std::string english = st->GetText(0);
            if (english == "Security Directory") {
                entries[0] = {english, st->GetInt(1)};
            } else if (entries.size() < kScreenSlots) {
                entries.push_back({Format("%d - ", st->GetInt(2), english), st->GetInt(1)});
            }
        }
        // A screen beyond the directory's subdirectories has nowhere to go.
        for (int n = 0; n < static_cast<int>(entries.size()) && n < dir->GetSubdirectoryCount(); ++n) {
            if (entries[n].id == 0) continue;
            std::string sql = std::string(kParamColumns) +
                              "FROM var_columns, core_columns, core_tables, core_literals, var_screens WHERE "
                              "var_screens.var_screens_id=" +
                              std::to_string(entries[n].id) +
                              " AND var_columns.table_id = core_tables.core_tables_id AND "
                              "var_columns.description_literal_id=core_literals.core_literals_id AND "
                              "var_columns.column_id=core_columns.core_columns_id AND var_columns.screen_id = "
                              "var_screens.var_screens_id ";
            // Screen 7 leaves out _format columns and lists higher table ids first; screen 26
            // leaves out passcode columns and set_param_sec_levels.
            if (entries[n].id == 7) sql += "AND column_name NOT LIKE '%_format' ORDER BY core_tables.core_tables_id DESC ";
            if (entries[n].id == 26)
                sql += "AND column_name NOT LIKE '%passcode%' AND column_name NOT LIKE 'set_param_sec_levels'";
            LoadScreen(dir, n, entries[n], sql);
        }
    }

    // Registers the directory as the screen work directory and lists up to kScreenSlots of its
    // screens. Meter densitometer screens keep their bare title, and others get a 'var_num - '
    // prefix.
    void LoadTableScreens(CDirectory* dir) {
        doc_.SetWellKnown(kDirScreenWork, dir);
        const std::string& table = dir->TableName();
        std::vector<ScreenEntry> entries;
        auto st = db_.CreateStatement(
            "Select english, var_screens_id, var_num FROM var_screens,var_columns,core_literals WHERE table_id=?1 "
            "AND var_columns.screen_id = var_screens.var_screens_id AND var_columns.screen_index = 1 "
            "AND var_screens.screen_lit_id = core_literals.core_literals_id");
        st->Bind(1, dir->GetId());
        while (st->NextRow() && entries.size() < kScreenSlots) {
            std::string english = st->GetText(0);
            bool densitometer = table == "meter_config" &&
                                (english == "Solartron Densitometer" || english == "Sarasota Densitometer" ||
                                 english == "UGC Densitometer" || english == "Other Densitometer");
            entries.push_back({densitometer ? english : Format("%d - ", st->GetInt(2), english), st->GetInt(1)});
        }
        char name[128];
        // The number is the row within its arm group, row % kArmSlots + 1, so meter row kArmSlots
        // + 2 is shown as 3.
        std::snprintf(name, sizeof name, "%s %1d", RowLabel(dir->GetId()).c_str(), dir->GetCurrentRow() % kArmSlots + 1);
        dir->SetDisplayName(name);
        for (int k = 0; k < static_cast<int>(entries.size()) && k < dir->GetSubdirectoryCount(); ++k) {
            std::string sql = std::string(kParamColumns) +
                              "FROM var_columns, core_columns, core_tables, core_literals, var_screens WHERE "
                              "core_tables.table_type='parameters' AND var_screens.var_screens_id=" +
                              std::to_string(entries[k].id) + " AND core_tables.core_tables_id=" +
                              std::to_string(dir->GetId()) +
                              " AND var_columns.table_id = core_tables.core_tables_id AND "
                              "var_columns.description_literal_id=core_literals.core_literals_id AND "
                              "var_columns.column_id=core_columns.core_columns_id AND var_columns.screen_id = "
                              "var_screens.var_screens_id ";
            LoadScreen(dir, k, entries[k], sql);
        }
    }

    // comm_config and prompt_config parameters are loaded together into one subdirectory, ordered
    // by table id and then by var_columns_id, leaving out each table's <name>_id column. The
    // directory carries kRootId, and its param count is the list's count.
    void AppendCommunications() {
        auto owned = std::make_unique<CDirectory>(kRootId, "comm_config", 1, 0, 0);
        owned->SetDisplayName("Communications");
        CDirectory* dir = doc_.AppendDirectory(std::move(owned));
        doc_.SetWellKnown(kDirComm, dir);
        std::string sql = std::string(kParamColumns) +
                          "FROM var_columns, core_columns, core_tables, core_literals WHERE table_type='parameters' AND "
                          "(core_tables.table_name == 'comm_config' OR core_tables.table_name == 'prompt_config') AND "
                          "core_columns.column_name NOT LIKE table_name || '_id' AND var_columns.table_id = "
                          "core_tables.core_tables_id AND var_columns.description_literal_id=core_literals.core_literals_id "
                          "AND var_columns.column_id=core_columns.core_columns_id ORDER BY core_tables.core_tables_id ASC, "
                          "var_columns.var_columns_id ASC ";
        ParamList list = LoadParameters(db_, dictionary_, sql, dir, notes_);
        dir->GetFirstSubdirectory()->SetName("Communications");
        doc_.AddParamCount(list.Count());
        dir->SetParamCount(list.Count());
        dir->SetSubdirectoryParams(0, std::move(list));
    }

    ConfigDocument& doc_;
    CDbSQLite& db_;
    const Dictionary& dictionary_;
    LoadNotes* notes_;
};

bool HasDocConfig(CDbSQLite& db) {
    auto st = db.CreateStatement("SELECT COUNT(name) FROM sqlite_master WHERE type = 'table' AND name = 'doc_config'");
    return st->NextRow() && st->GetInt(0) > 0;
}

// Loads an opened file at the current revision into the document.
bool LoadOpenDatabase(ConfigDocument& doc, CDbSQLite& db, const DocumentServices& services) {
    // Any exception while loading clears the tree and shows the file's read-failure text. On
    // success the database is closed before the notes are logged and printed; then the arm layout
    // is derived, the link is set up and the document is marked unmodified.
    services.Status(0, "Reading data from file...");
    LoadNotes notes;
    std::optional<std::string> refusal;
    try {
        LoadConfigTree(doc, db, *services.dictionary, &notes);
        ReadDocConfig(doc, db, &notes);
        NoteValuesNotSaved(doc, db, services, notes);
    } catch (const std::exception&) {
        refusal = ReadFailureText(db.Path());
    }
    if (refusal) {
        doc.ClearTree();
        services.Status(0, "Ferrolyn Ready");
        ShowMessage(*refusal);
        return false;
    }
    const std::string path = db.Path();
    db.Close();
    // What the file holds that the document cannot: said before the
    // document is used, so that a save never drops it unseen.
    if (services.errorLogKey)
        for (const std::string& line : notes.Lines()) LogError(line, services.errorLogKey);
    // Notes are logged only when an error-log key is set, but they are always passed to
    // PrintWhenSilent.
    notes.PrintWhenSilent(path);
    doc.DeriveArmLayout();
    SetUpLink(doc, services);
    services.Status(0, "Ferrolyn Ready");
    // A freshly loaded document matches its file.
    doc.Modify(false);
    return true;
}

// A previous-generation file: the template's tree filled from the file. The
// link is set up only once the file's settings are in, so the document
// never talks to the template's controller.
bool ImportOldFile(ConfigDocument& doc, const std::string& path, const DocumentServices& services,
                   std::string& title) {
    DocumentServices quiet = services;
    // Dialled only after the import, at the file's address: the template's would be a stranger's controller.
    quiet.autoConnect = false;
    // The template is loaded with autoConnect off; the caller's services are used again once the
    // import has succeeded.
    if (!OpenConfigFile(doc, services.templatePath, quiet).loaded) return false;
    // Whatever port the template named is not the file's.
    doc.ReleaseLink();
    // Default title, which ImportK3XFile receives by reference and may change.
    title = "K3XConfigFile";
    if (!ImportK3XFile(doc, path, services, title)) {
        // A refused file leaves nothing behind.
        doc.ClearTree();
        return false;
    }
    doc.DeriveArmLayout();
    SetUpLink(doc, services);
    services.Status(0, "Ferrolyn Ready");
    // An imported document matches no file on disk, so it starts modified.
    doc.Modify(true);
    return true;
}

}  // namespace

// Runs in order: controller model, address text, port reference, then connect or go offline. The
// port is marked open only when its index is above 0, a port table exists and AddPortRef succeeds.
void SetUpLink(ConfigDocument& doc, const DocumentServices& services) {
    doc.SetControllerModel(kControllerModelCurrent);
    // The address text is shown and used for transfers whatever the port.
    doc.FormatIPAddress();
    if (doc.GetPortIndex() > 0 && doc.GetPortTable() && doc.GetPortTable()->AddPortRef(doc.GetPortIndex()))
        doc.SetPortOpen(true);
    // Connects only when autoConnect is set and a connect callback exists; otherwise the link goes
    // offline and status slot 1 shows its state.
    if (services.autoConnect && services.connect) {
        services.connect(doc);
    } else {
        doc.LinkState(kLinkOffline);
        services.Status(1, doc.GetLinkStateText());
    }
}

std::string DefaultTemplatePath() { return TemplateOpenPath(kConfigTemplateName); }

bool IsK3XPath(const std::string& path) {
    if (path.size() < 4) return false;
    // Searching from size - 4 matches only at the very end, ignoring case: 'a.K3X' matches and
    // 'a.k3x.bak' does not.
    return LowerAscii(path).find(".k3x", path.size() - 4) != std::string::npos;
}

void RequireReadableDictionary(CDbSQLite& db) {
    // Every dictionary table must be an ordinary table, and no table or column row may lack its
    // name.
    for (const char* table : kDictionaryTables) RequireOrdinaryTable(db, table);
    if (const std::string row = FirstUnnamedRow(db, "core_tables", "core_tables_id", "table_name"); !row.empty())
        throw FileDataError("core_tables row " + row + " names no table.");
    if (const std::string row = FirstUnnamedRow(db, "core_columns", "core_columns_id", "column_name"); !row.empty())
        throw FileDataError("core_columns row " + row + " names no column.");
}

void LoadConfigTree(ConfigDocument& document, CDbSQLite& db, const Dictionary& dictionary, LoadNotes* notes) {
    TreeBuilder(document, db, dictionary, notes).Build();
}

// Keys that the loop does not handle are ignored. Afterwards any setting that reads -1, an IP
// address still unset, or empty serial settings gets its default.
void ReadDocConfig(ConfigDocument& doc, CDbSQLite& db, LoadNotes* notes) {
    if (HasDocConfig(db)) {
        auto st = db.CreateStatement("SELECT key, value FROM doc_config");
        RowLimit limit("doc_config", kMaxDocConfigRows);
        while (st->NextRow()) {
            limit.Count();
            const std::string key = st->GetText(0);
            const std::string value = st->GetText(1);
            // A value that is no number leaves the setting at -1, which the
            // defaults below replace.
            if (key == "ComPort") {
                doc.PortIndex(DocConfigInt(key, value, notes, -1));
            } else if (key == "ComAddress") {
                // '150' is noted and kept as 150, and '-5' becomes 0; neither is -1, so the
                // station default below does not replace them.
                const int station = DocConfigInt(key, value, notes, -1);
                if (station != -1 && (station < 1 || station > kMaxCommAddress)) {
                    // Never folded into range: that would dial another
                    // controller. The address stays unusable until the user
                    // sets one.
                    if (notes)
                        notes->Add("doc_config#" + key, "doc_config " + key + " '" + value +
                                                            "' is no station address (1 to 99); no controller is "
                                                            "dialled until one is set in Document Options.");
                    doc.StationAddress(std::max(station, 0));
                } else {
                    doc.StationAddress(station);
                }
            } else if (key.find("Arm") != std::string::npos && key.find("Address") != std::string::npos) {
                // The arm index is the fourth character minus '1', so 'Arm2Address' sets arm 1.
                // Any key holding both 'Arm' and 'Address' reaches this branch.
                if (key.size() > 3) doc.ArmAddress(key[3] - '1', DocConfigInt(key, value, notes, -1));
            } else if (key == "IPAddress") {
                // Saved as a signed 32-bit number; the unsigned form is the same address.
                if (auto address = DocConfigNumber(key, value, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<uint32_t>::max(), notes))
                    doc.SetIPAddress(static_cast<uint32_t>(*address));
            } else if (key == "ComProtocol") {
                doc.ProtocolType(DocConfigInt(key, value, notes, -1));
            } else if (key == "CommPortSettings") {
                // Stored as text, without checking.
                doc.SetSerialSettings(value);
            }
        }
    }
    // Defaults: port 0, station 1, arm n at address n + 1, protocol 1, serial "38400,N,8,1".
    if (doc.GetPortIndex() == -1) doc.PortIndex(0);
    if (doc.GetStationAddress() == -1) doc.StationAddress(1);
    for (int arm = 0; arm < kArmSlots; ++arm)
        if (doc.ArmAddress(arm, -1) == -1) doc.ArmAddress(arm, arm + 1);
    if (doc.GetIPAddress() == kIpAddressNotSet) doc.SetIPAddress(0xC0A80001u);
    if (doc.GetProtocolType() == -1) doc.ProtocolType(1);
    if (doc.SerialSettings().empty()) doc.SetSerialSettings("38400,N,8,1");
}

bool NewConfigDocument(ConfigDocument& document, const DocumentServices& services) {
    if (BusyFlag()) return false;
    // A new document is the template loaded with the caller's services.
    OpenResult result = OpenConfigFile(document, services.templatePath, services);
    if (!result.loaded) return false;
    // Marked modified because it has not been saved under a name of its own.
    document.Modify(true);
    return true;
}

// Checks in order: busy flag, file problem, .k3x import, dictionary, read-only open, integrity and
// revision, then the revision's action. loaded is set only by the import and load paths. A
// migration sets migratedPath and leaves opening the new file to the caller.
OpenResult OpenConfigFile(ConfigDocument& doc, const std::string& path, const DocumentServices& services) {
    OpenResult result;
    if (BusyFlag()) return result;
    if (const std::string problem = FileProblem(path); !problem.empty()) {
        ShowMessage(problem);
        return result;
    }
    if (IsK3XPath(path)) {
        result.imported = ImportOldFile(doc, path, services, result.title);
        result.loaded = result.imported;
        return result;
    }
    // Without a dictionary the open ends with nothing shown.
    if (!services.dictionary) return result;

    CDbSQLite db;
    // The open only reads: the user's file is never changed by opening it.
    if (!db.OpenReadOnly(path)) {
        ShowMessage(OpenFailureText(db));
        return result;
    }
    int revision = 0;
    // A damaged file ends the open at once with SQLite's reason, rather
    // than a tree that lacks what could not be read.
    try {
        RequireIntactFile(db);
        revision = ReadRevision(db);
    } catch (const std::exception&) {
        db.Close();
        ShowMessage(ReadFailureText(path));
        return result;
    }

    // A newer program may store what this one cannot read or would drop.
    if (revision >= 0 && (revision & 0xFFFF00) > kCurrentRevision) {
        db.Close();
        ShowMessage("This configuration was saved with version " + RevisionText(revision) +
                    " of Ferrolyn, newer than this one (" + RevisionText(kCurrentRevision) +
                    "), and cannot be opened.");
        return result;
    }
    switch (ClassifyRevision(revision)) {
    case RevisionAction::Refuse: {
        db.Close();
        char text[160];
        std::snprintf(text, sizeof text,
                      "This configuration was saved with a version of Ferrolyn older than %d.%d.%d and cannot be opened.",
                      0, 3, 0);
        ShowMessage(text);
        return result;
    }
    case RevisionAction::Migrate: {
        MigrationResult migration = MigrateConfigFile(path, db, services);
        // A declined migration falls through with db still open, and the old file is loaded as it
        // is.
        if (migration.declined) break;
        // MigrateConfigFile leaves the old file open, so it is closed here.
        db.Close();
        if (migration.created) result.migratedPath = migration.newPath;
        return result;
    }
    case RevisionAction::Load:
        break;
    }
    // LoadOpenDatabase closes db on success; on failure db stays open here.
    result.loaded = LoadOpenDatabase(doc, db, services);
    return result;
}

}  // namespace ferrolyn
