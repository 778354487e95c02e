/*
 * Converts a configuration saved by an older version into a new database built from the current
 * template, and leaves the old file untouched. MigrateConfigFile checks the file name and asks
 * before replacing an existing target. It copies the template to a temporary file, runs a Migrator
 * inside one transaction under a progress window, then commits and moves the copy into place, or
 * discards it on cancel or failure. Migrator reads the old file's column dictionary ordered by
 * screen and table and gathers consecutive rows into a Group. WriteGroup turns each group into one
 * SELECT on the old table and one UPDATE on the new table, copies each row into the slot its key
 * names, and records rows it cannot place in LoadNotes.
 */
#include "document/ConfigMigration.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "document/ConfigOpen.h"
#include "document/ConfigSave.h"
#include "document/UnsavedValues.h"
#include "model/AsciiCase.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/FileBounds.h"
#include "model/LoadNotes.h"
#include "model/ParamLoader.h"
#include "model/StoredValue.h"
#include "model/Transaction.h"
#include "platform/ControlBytes.h"
#include "platform/TempFile.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {

namespace {

// Number of recipes that recipe_inj_config rows are copied for; a recipe_no outside 1 to 50 is
// noted as left out instead of being copied.
constexpr int kRecipeCount = 50;

// A failure that ends the migration with the given text.
struct MigrationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One value column of a group, as the old dictionary describes it. securityNull keeps a NULL
// var_security apart from 0, so that the new file gets NULL back.
struct GroupColumn {
    std::string name;
    std::string dataType;
    int64_t security = 0;
    bool securityNull = true;
    int64_t columnId = 0;
};

// A run of dictionary rows that share one table and one screen, written together by one SELECT and
// one UPDATE; maxRows bounds the row keys that can be kept.
struct Group {
    std::string table;
    int screen = 0;
    int maxRows = 0;
    std::vector<GroupColumn> columns;
};

// Progress-text prefix taken from the first of these substrings found in the table name, tested in
// this order: "meter_config" gives "Meter - ", and a name holding none of them gives an empty
// prefix.
std::string ScreenPrefix(const std::string& table) {
    if (table.find("bay_") != std::string::npos) return "Bay - ";
    if (table.find("arm_") != std::string::npos) return "Arm - ";
    if (table.find("meter_") != std::string::npos) return "Meter - ";
    if (table.find("product_") != std::string::npos) return "Product - ";
    if (table.find("recipe_") != std::string::npos) return "Recipe - ";
    return {};
}

// Holds both databases, the progress window and the notes by reference, so all of them must
// outlive it. Run sets maxInjector_ before any group is written.
class Migrator {
public:
    Migrator(CDbSQLite& oldDb, CDbSQLite& newDb, IProgress& progress, const DocumentServices& services,
             LoadNotes& notes)
        : old_(oldDb), new_(newDb), progress_(progress), services_(services), notes_(notes) {}

    // False when cancelled.
    bool Run() {
        // Injector rows the new file lacks cannot take a value: an old row
        // beyond them is noted as left out.
        maxInjector_ = MaxInjector(new_);

        // Selects every value column of the old file's pDB tables that lies on a non-zero screen,
        // together with its screen's English title. Ordering by screen_id and then table_name
        // makes each table-and-screen pair arrive as one unbroken run, and the grouping below
        // depends on that.
        auto rows = old_.CreateStatement(
            "SELECT table_name, column_name, data_type, max_rows, var_security, var_columns_id, screen_id, english "
            "FROM var_columns, core_tables, core_columns, core_literals JOIN var_screens ON "
            "var_screens.var_screens_id = var_columns.screen_id WHERE var_columns.column_id = "
            "core_columns.core_columns_id AND var_columns.table_id = core_tables.core_tables_id AND "
            "core_literals.core_literals_id = var_screens.screen_lit_id AND core_tables.database_name = 'pDB' AND "
            "column_name NOT LIKE '%_no' AND screen_id != 0 ORDER BY screen_id, table_name;");
        // The group being gathered; it is written when a row of another table or screen arrives,
        // and once more after the loop.
        Group group;
        bool first = true;
        for (;;) {
            // Cancel is checked before each dictionary row. A cancelled run returns false while
            // the new file's transaction is still open, and the caller rolls it back.
            if (progress_.IsCancelled()) return false;
            if (!rows->NextRow()) break;
            std::string table = rows->GetText(0);
            const int screen = rows->GetInt(6);
            const std::string english = rows->GetText(7);
            // The first row's screen title is shown before any group is written; later titles are
            // shown as each group finishes.
            if (first) {
                progress_.SetText("Migrating: " + english);
                first = false;
            }
            // A change of table or screen closes the current group: its values are written, an
            // empty group takes its place, and the progress bar moves one step for each group
            // written.
            if (!group.columns.empty() && (table != group.table || screen != group.screen)) {
                WriteGroup(group);
                group = Group();
                progress_.SetText("Migrating: " + ScreenPrefix(table) + english);
                progress_.StepIt();
            }
            if (group.columns.empty()) {
                // Every row up to max_rows is looked up: the file may not
                // ask for more than any table holds.
                RequireTableRows(nullptr, table, rows->GetInt64(3));
                // The old table must be an ordinary table before its rows are selected.
                RequireOrdinaryTable(old_, table);
                group.table = table;
                group.screen = screen;
                // maxRows comes from the group's first row; later rows of the same group are not
                // checked against it.
                group.maxRows = rows->GetInt(3);
            }
            GroupColumn column;
            column.name = rows->GetText(1);
            column.dataType = rows->GetText(2);
            // Nullness is recorded separately because GetInt64 is stored for a NULL as well; the
            // security copy then ignores that number.
            column.securityNull = rows->IsNull(4);
            column.security = rows->GetInt64(4);
            column.columnId = rows->GetInt64(5);
            group.columns.push_back(std::move(column));
            // The last table and title are kept for the progress text after the loop, when no row
            // is left to take them from.
            lastTable_ = std::move(table);
            lastEnglish_ = english;
        }
        if (!group.columns.empty()) {
            WriteGroup(group);
            progress_.SetText("Migrating: " + ScreenPrefix(lastTable_) + lastEnglish_);
            progress_.StepIt();
        }
        // doc_config is copied only after every group has been written, and only when the run was
        // not cancelled.
        CopyDocConfig();
        return true;
    }

private:
    // The largest inj_no in the new file's recipe_inj_config, or 0 when the statement yields no
    // row. It sets the number of injector slots per recipe: a largest inj_no of 4 keeps injectors
    // 1 to 4 of each recipe.
    static int MaxInjector(CDbSQLite& db) {
        auto st = db.CreateStatement("SELECT MAX(inj_no) FROM recipe_inj_config;");
        return st->NextRow() ? st->GetInt(0) : 0;
    }

    // Throws with the new database's last error text when ok is false, or when services_.Fails
    // reports true for "statement". Every write to the new file goes through here, so one failed
    // step ends the whole migration.
    void Check(bool ok, const std::string& what) {
        if (!ok || services_.Fails("statement")) throw MigrationError(what + ": " + new_.LastErrorText());
    }

    // Copies one group by reading every row of the old table with its key and the group's columns,
    // then updating the row with the same key in the new file. No rows are inserted. After the
    // values, each column's security level is written into var_columns.
    void WriteGroup(const Group& group) {
        // recipe_inj_config is the one table keyed by two columns, recipe_no and inj_no, instead
        // of by <table>_id.
        const bool recipeInj = group.table == "recipe_inj_config";
        // The old file's rows are read with their keys, each key as a value
        // table's key is read at an open: 3, 3.0, '3' and '03' name row 3
        // whatever the key column's type. The new file's keys are its own
        // integers.
        const int keys = recipeInj ? 2 : 1;
        // For a meter_config group with columns a and b, the SELECT lists meter_config_id, a and
        // b. The UPDATE sets a = ?1 and b = ?2 where meter_config_id = ?3.
        std::string select = recipeInj ? "SELECT recipe_no, inj_no" : "SELECT " + QuoteIdentifier(group.table + "_id");
        std::string update = "UPDATE " + QuoteIdentifier(group.table) + " SET ";
        for (size_t i = 0; i < group.columns.size(); ++i) {
            if (i) update += ", ";
            select += ", " + QuoteIdentifier(group.columns[i].name);
            update += QuoteIdentifier(group.columns[i].name) + " = ?" + std::to_string(i + 1);
        }
        select += " FROM " + QuoteIdentifier(group.table);
        // Key parameters follow the value parameters: with 3 columns the key is ?4, and for
        // recipe_inj_config inj_no is ?5.
        const int keyIndex = static_cast<int>(group.columns.size()) + 1;
        const std::string k1 = "?" + std::to_string(keyIndex), k2 = "?" + std::to_string(keyIndex + 1);
        update += recipeInj ? " WHERE recipe_no = " + k1 + " AND inj_no = " + k2
                            : " WHERE " + QuoteIdentifier(group.table + "_id") + " = " + k1;
        // Of two rows with one key the first stored is the one kept.
        auto read = PrepareInStoredOrder(old_, select, "");
        auto write = new_.CreateStatement(update);

        // Read once per group in column order, so affinities[i] belongs to group.columns[i].
        const std::vector<Affinity> affinities = NewAffinities(group);
        // Binds the current old row's values plus the new key (a, and b for an injector) and runs
        // the UPDATE. a and b are 1-based slot numbers worked out from the keys, not the old row's
        // key text.
        auto copyRow = [&](int a, int b) {
            // Both calls are needed so that no binding from the previous row carries over to this
            // one.
            write->Reset();
            write->ClearBindings();
            for (size_t i = 0; i < group.columns.size(); ++i) {
                // Value columns follow the one or two key columns in the SELECT, hence the offset.
                const int c = static_cast<int>(i) + keys;
                const std::string& type = group.columns[i].dataType;
                const std::string where = group.table + " " + group.columns[i].name + " in row " + std::to_string(a) +
                                          (recipeInj ? " injector " + std::to_string(b) : std::string());
                // A value moves as it is stored: a text in a FLOAT column
                // stays that text, an infinite number stays infinite, where
                // a conversion would make them 0.0 or the largest integer.
                // NULL takes the column's empty value, as the template has
                // no NULL. A value the new file would refuse to read, or
                // store as another number (an integer beyond a double's
                // digits in a REAL column), ends the migration.
                if (read->IsNull(c)) {
                    // The empty value is chosen by the old dictionary's data_type, not by the new
                    // column's affinity.
                    if (type == "INTEGER")
                        write->BindInt64(static_cast<int>(i) + 1, 0);
                    else if (type == "FLOAT")
                        write->Bind(static_cast<int>(i) + 1, 0.0);
                    else
                        write->Bind(static_cast<int>(i) + 1, std::string());
                    continue;
                }
                const ColumnKind kind = read->ColumnType(c);
                const bool number = kind == ColumnKind::kInteger || kind == ColumnKind::kReal;
                // A number bound for a TEXT or BLOB column skips both the control-character check
                // and BindKeptValue.
                if (number && (affinities[i] == Affinity::kText || affinities[i] == Affinity::kBlob)) {
                    write->BindValueOf(static_cast<int>(i) + 1, *read, c);
                    continue;
                }
                // Texts, and numbers bound for numeric columns, both go through their stored text
                // form.
                const std::string text = StoredText(*read, c);
                // Only stored texts are checked for control characters.
                if (!number && HasControlByte(text))
                    throw MigrationError("The value of " + where + " holds a control character.");
                if (!BindKeptValue(*write, static_cast<int>(i) + 1, text, affinities[i]))
                    throw MigrationError("The value of " + where + ", " + text +
                                         ", cannot be stored in the new file's column without a change.");
            }
            // Keys are bound last, at keyIndex and keyIndex + 1, after all value parameters.
            write->Bind(keyIndex, a);
            if (recipeInj) write->Bind(keyIndex + 1, b);
            Check(write->Execute(), "Updating " + group.table);
        };

        // For recipe_inj_config the slots form a grid of recipes by injectors; every other table
        // has a single row of maxRows slots. A negative bound is clamped to 0.
        const size_t recipes = recipeInj ? kRecipeCount : 1;
        const size_t slots = recipeInj ? static_cast<size_t>(std::max(maxInjector_, 0))
                                       : static_cast<size_t>(std::max(group.maxRows, 0));
        // Marks the slots already filled, so the first stored row for a key is kept and any later
        // row with that key is noted instead.
        std::vector<std::vector<bool>> taken(recipes, std::vector<bool>(slots, false));
        // Every row read counts against kMaxTableRows, whether it is kept or not.
        RowLimit limit(group.table, kMaxTableRows);
        while (read->NextRow()) {
            limit.Count();
            // Keeps the progress window responsive while a long table is copied.
            progress_.PumpMessages();
            if (recipeInj) {
                // recipe_no must read as a whole number from 1 to recipes; its slot vector is
                // recipe - 1, so recipe_no 3 uses taken[2].
                const std::optional<int64_t> recipe = WholeKey(*read, 0);
                if (recipe && *recipe >= 1 && *recipe <= static_cast<int64_t>(recipes)) {
                    // TakeRowSlot reads inj_no from column 1 and yields a 0-based slot, as the + 1
                    // shows: slot 0 is written as injector 1.
                    if (const std::optional<int> slot = TakeRowSlot(*read, 1, taken[static_cast<size_t>(*recipe - 1)])) {
                        copyRow(static_cast<int>(*recipe), *slot + 1);
                        continue;
                    }
                }
                // A bad recipe_no and an inj_no without a free slot both end here; the reason is
                // worked out inside.
                NoteRecipeInjectorLeftOut(*read, group, recipe, recipes, slots);
                continue;
            }
            // Other tables key on column 0; slot 0 is written as row 1, and b is unused.
            if (const std::optional<int> slot = TakeRowSlot(*read, 0, taken[0])) {
                copyRow(*slot + 1, 0);
                continue;
            }
            const RowKey key = ReadRowKey(*read, 0);
            notes_.AddRow(RowNoteKey(group.table, key), UnkeptRowText(key, group.table, taken[0]),
                          RowValues(*read, group, keys));
        }

        // Each column's level is matched in the new file by the old file's var_columns_id. Only
        // var_security is written, one UPDATE per column.
        auto security = new_.CreateStatement("UPDATE var_columns SET var_security = ?1 WHERE var_columns_id = ?2");
        for (const auto& column : group.columns) {
            // ClearBindings is not needed here, because both parameters are bound again for every
            // column.
            security->Reset();
            if (column.securityNull)
                security->BindNull(1);
            else
                security->BindInt64(1, column.security);
            security->BindInt64(2, column.columnId);
            Check(security->Execute(), "Updating the security levels");
        }
    }

    // The affinity of each of the group's columns in the new file.
    std::vector<Affinity> NewAffinities(const Group& group) {
        // A column that the new table lacks is given kBlob, so a number is bound as stored and a
        // text goes through BindKeptValue with blob affinity.
        auto st = new_.CreateStatement("SELECT type FROM pragma_table_info(?1) WHERE name = ?2");
        std::vector<Affinity> affinities;
        for (const GroupColumn& column : group.columns) {
            st->Reset();
            st->Bind(1, group.table);
            st->Bind(2, column.name);
            affinities.push_back(st->NextRow() ? AffinityOfDeclaredType(st->GetText(0)) : Affinity::kBlob);
        }
        return affinities;
    }

    // "column value" of each value of a row the copy did not take.
    static std::vector<std::string> RowValues(CSqlStatement& row, const Group& group, int keys) {
        // A value whose stored text is empty adds nothing to the note.
        std::vector<std::string> values;
        for (size_t i = 0; i < group.columns.size(); ++i) {
            const std::string value = StoredText(row, static_cast<int>(i) + keys);
            if (!value.empty()) values.push_back(group.columns[i].name + " " + ShownValue(group.columns[i].name, value));
        }
        return values;
    }

    // A recipe's injector row the copy did not take, noted as the rows of
    // other tables are.
    void NoteRecipeInjectorLeftOut(CSqlStatement& row, const Group& group, const std::optional<int64_t>& recipe,
                                   size_t recipes, size_t injectors) {
        // The note key joins both key texts: keys read as 3 and 5 give recipe_inj_config#3/5. The
        // reason is chosen in order: a key that is not a whole number, then a key outside the
        // grid, otherwise a duplicate.
        const RowKey first = ReadRowKey(row, 0), second = ReadRowKey(row, 1);
        const std::string keyText = first.text + "/" + second.text;
        const std::optional<int64_t>& injector = second.whole;
        std::string why;
        if (!recipe || !injector)
            why = "its recipe_no or inj_no is not a whole number";
        else if (*recipe < 1 || *recipe > static_cast<int64_t>(recipes) || *injector < 1 ||
                 *injector > static_cast<int64_t>(injectors))
            why = "the table holds " + std::to_string(recipes) + " recipes of " + std::to_string(injectors) +
                  " injectors";
        else
            why = "an earlier row has the same recipe_no and inj_no";
        notes_.AddRow(group.table + "#" + keyText, group.table + " row " + keyText + " is not kept (" + why + ")",
                      RowValues(row, group, 2));
    }

    static bool HasDocConfig(CDbSQLite& db) {
        auto st = db.CreateStatement("SELECT COUNT(name) FROM sqlite_master WHERE type = 'table' AND name = 'doc_config'");
        return st->NextRow() && st->GetInt(0) > 0;
    }

    // Merges the old doc_config into the new file's table: a key the new file already has takes
    // the old value, and any other key is inserted. Nothing happens without an old table, and a
    // missing new table is created first. A key repeated in the old file ends with its last row's
    // value.
    void CopyDocConfig() {
        if (!HasDocConfig(old_)) return;
        if (!HasDocConfig(new_))
            Check(new_.Execute("CREATE TABLE doc_config (key TEXT DEFAULT '', value TEXT DEFAULT '');"),
                  "Creating doc_config");
        auto rows = old_.CreateStatement("SELECT key, value FROM doc_config");
        RowLimit limit("doc_config", kMaxDocConfigRows);
        auto count = new_.CreateStatement("SELECT COUNT(key) FROM doc_config WHERE key = ?1");
        // Binds the value to ?1 and the key to ?2, like the UPDATE, so the same two Bind calls
        // serve either statement.
        auto insert = new_.CreateStatement("INSERT INTO doc_config (value, key) VALUES (?1, ?2)");
        auto update = new_.CreateStatement("UPDATE doc_config SET value = ?1 WHERE key = ?2");
        while (rows->NextRow()) {
            limit.Count();
            const std::string key = rows->GetText(0);
            const std::string value = rows->GetText(1);
            count->Reset();
            count->Bind(1, key);
            // The COUNT must yield a row; a missing row ends the migration.
            Check(count->NextRow(), "Reading doc_config");
            CSqlStatement* st = count->GetInt(0) == 0 ? insert.get() : update.get();
            st->Reset();
            st->Bind(1, value);
            st->Bind(2, key);
            Check(st->Execute(), "Updating doc_config");
        }
    }

    CDbSQLite& old_;
    CDbSQLite& new_;
    IProgress& progress_;
    const DocumentServices& services_;
    LoadNotes& notes_;
    // Set at the start of Run; WriteGroup uses it as the injector count for recipe_inj_config.
    int maxInjector_ = 0;
    // Table and title of the last dictionary row read, used for the final progress text.
    std::string lastTable_;
    std::string lastEnglish_;
};

// Shows text as the reason the update failed.
void ShowFailure(const std::string& text) {
    ShowMessage("An unexpected error occured.  The Ferrolyn IV configuration was not updated.\n\nMessage:\n" + text);
}

}  // namespace

// Only the file name's last dot counts, and a dot at the start of the name is not an extension.
// With kCurrentMajor 1 and kCurrentMinor 11, /cfg/plant.tw4 becomes /cfg/plant-1_11.TW4 and
// /cfg/.tw4 becomes /cfg/.tw4-1_11.TW4.
std::string MigratedPath(const std::string& oldPath) {
    const std::string name = FileNameOf(oldPath);
    size_t dot = name.find_last_of('.');
    std::string stem = oldPath;
    // The extension is cut from the full path by its length, because the name is always the path's
    // tail.
    if (dot != std::string::npos && dot > 0) stem = oldPath.substr(0, oldPath.size() - (name.size() - dot));
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-%d_%d.TW4", kCurrentMajor, kCurrentMinor);
    return stem + suffix;
}

// When the copy or the migration fails, returns with created, cancelled and declined all false; by
// then the failure has been shown and the temporary copy discarded.
MigrationResult MigrateConfigFile(const std::string& oldPath, CDbSQLite& oldDb, const DocumentServices& services) {
    MigrationResult result;
    char text[200];
    std::snprintf(text, sizeof text,
                  "This configuration was saved with an old version of Ferrolyn and will be updated to the %d.%d.%d "
                  "version now.",
                  kCurrentMajor, kCurrentMinor, 0);
    ShowMessage(text);

    // Only the file's own name counts: a folder named "x.tw4" says nothing
    // about the file in it.
    if (LowerAscii(FileNameOf(oldPath)).find(".tw4") == std::string::npos) {
        ShowMessage("Unable to find correct file extenetion when migrating database.");
        result.declined = true;
        return result;
    }

    // The target path is fixed before anything is written, so the replace question and the final
    // message name the same file.
    result.newPath = MigratedPath(oldPath);
    const std::string newName = FileNameOf(result.newPath);
    if (IsRegularFile(result.newPath)) {
        // A script has nobody to ask: it gets the fresh conversion it asked for
        // and a line that says which file was replaced.
        if (ConsoleMode) {
            ShowMessage("Replacing the existing file '" + newName + "' with the updated configuration.");
        } else if (ShowMessage("A file named '" + newName +
                                   "' already exists in the same directory as the original file.\n\n"
                                   "Replace it with the updated configuration?",
                               MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // Declining leaves any existing file untouched, since nothing has been created yet.
            result.cancelled = true;
            return result;
        }
    }

    // Gathers the rows and values that the new file cannot keep; they are reported only after a
    // successful commit.
    LoadNotes notes;
    // The new file's name is the program's own: whatever stands there is replaced, never followed.
    TempFile temp({}, TargetName::Own);
    // services.Fails("copy") leads to the same failure path as a failed copy.
    if (services.Fails("copy") || !temp.CreateCopy(services.templatePath, result.newPath)) {
        ShowFailure(temp.Error().empty() ? "Could not create the new file." : temp.Error());
        return result;
    }
    try {
        bool completed = false;
        {
            // The old file is read as the open reads it: ordinary tables,
            // every dictionary row named.
            RequireReadableDictionary(oldDb);
            IndexDictionaryLookups(oldDb);
            // Checked before anything is written, whether or not a group names this table.
            RequireOrdinaryTable(oldDb, "recipe_inj_config");
            std::unique_ptr<IProgress> progress =
                MakeProgress(services.progress, "Migrating Ferrolyn Configuration...");
            int screens = 0;
            {
                // The progress range is the number of distinct non-zero screens of pDB tables. Run
                // steps once per table-and-screen group, so a screen spread over two tables takes
                // two steps.
                auto st = oldDb.CreateStatement(
                    "SELECT COUNT(screen_id) FROM ( SELECT screen_id FROM var_columns, core_tables WHERE "
                    "var_columns.table_id = core_tables.core_tables_id AND core_tables.database_name = 'pDB' AND "
                    "screen_id != 0 GROUP BY screen_id )");
                if (st->NextRow()) screens = st->GetInt(0);
            }
            progress->SetText("Starting configuration migration.");
            progress->SetRange(0, screens);
            progress->SetStep(1);

            // The new database is opened on the temporary copy, and its transaction ends before
            // Close below.
            CDbSQLite newDb;
            if (!newDb.Open(temp.Path())) throw MigrationError("Could not open " + temp.ShownPath());
            Transaction update(newDb);
            if (!update.Began()) throw MigrationError("Could not begin the update: " + newDb.LastErrorText());
            Migrator migrator(oldDb, newDb, *progress, services, notes);
            // Run returns false only when the user cancelled.
            completed = migrator.Run();
            if (completed) {
                if (services.Fails("commit") || !update.Commit())
                    throw MigrationError("Could not commit the update: " + newDb.LastErrorText());
            } else {
                // A cancelled run leaves the copy exactly as the template was.
                update.Rollback();
            }
            // Closed before temp.Commit moves the copy into place.
            newDb.Close();
        }
        // A cancel discards the copy, so no partial file is left at the target.
        if (!completed) {
            temp.Discard();
            result.cancelled = true;
            ShowMessage("The configuration file update has been canceled.");
            return result;
        }
        // services.Fails("rename") leads to the same failure path as a failed move.
        if (services.Fails("rename") || !temp.Commit())
            throw MigrationError(temp.Error().empty() ? "Could not create " + result.newPath : temp.Error());
    } catch (const SqlPrepareError& e) {
        temp.Discard();
        ShowFailure(e.FullText());
        return result;
    } catch (const SqlStepError& e) {
        temp.Discard();
        ShowFailure(e.what());
        return result;
    } catch (const MigrationError& e) {
        temp.Discard();
        ShowFailure(e.what());
        return result;
    } catch (const FileDataError& e) {
        temp.Discard();
        ShowFailure(e.what());
        return result;
    }
    // Set only after the copy has been moved into place.
    result.created = true;
    // What the old file held that the new one does not, as an open says it.
    if (!notes.Empty() && !notes.PrintWhenSilent(oldPath)) ShowMessage(notes.Message(oldPath));
    // Shown after any notes, once the new file is in place.
    ShowMessage("The opened Ferrolyn IV configuration was successfully updated.\n\nA new file named '" + newName +
                "' was created in the same directory as the original file.");
    return result;
}

}  // namespace ferrolyn
