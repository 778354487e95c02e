/*
 * Saves a configuration document by writing its values into a copy of the template database.
 * SaveConfigFile checks the busy flag, the extension and the dictionary, then hands
 * SaveIntoTemplateCopy a callback that runs WriteDocumentValues and then WriteDocConfig.
 * WriteDocumentValues walks each directory through WriteDirectory, which sends every parameter
 * slot to an UpdateWriter. The writer caches prepared statements, column affinities and security
 * row ids for the whole save. The first failure stops the save, with its text left in the shared
 * error string.
 */
#include "document/ConfigSave.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>

#include "document/ConfigDocument.h"
#include "model/AsciiCase.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "model/ParamLoader.h"
#include "model/StoredValue.h"
#include "model/TemplateSave.h"
#include "platform/TempFile.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {

// These five columns live in security_config, so in per-row directories they are written there at
// the directory's current row instead of to the directory's own table.
bool IsSecurityColumn(const std::string& column) {
    return column == "sec_input_1" || column == "sec_input_2" || column == "sec1_in_acc_lev" ||
           column == "sec2_in_acc_lev" || column == "diag_sec_level";
}

// Prepares each distinct statement once; values and row keys are bound.
class UpdateWriter {
public:
    // The writer keeps a reference to the caller's error string and fills it on each failure; it
    // must not outlive db, dictionary or that string.
    UpdateWriter(CDbSQLite& db, const Dictionary& dictionary, std::string& error, const DocumentServices* services)
        : db_(db), dictionary_(dictionary), error_(error), services_(services) {}

    // A slot that never held a value (its row was not in the file) keeps
    // the template's value rather than being emptied.
    bool Update(const std::string& table, const std::string& column, const CParam& p, int slot, int row) {
        if (!p.HasValue(slot)) return true;
        // Identifiers are quoted and only the value and row key are bound, so one prepared
        // statement serves every row of a table and column pair.
        const std::string sql = "UPDATE " + QuoteIdentifier(table) + " SET " + QuoteIdentifier(column) + "=?1 WHERE " +
                                QuoteIdentifier(table + "_id") + "=?2";
        auto it = updates_.find(sql);
        if (it == updates_.end()) {
            CSqlStatement* prepared = Prepare(sql);
            if (!prepared) return false;
            // The affinity is read once, with the statement, and reused for every later row of
            // that column.
            it = updates_.emplace(sql, std::pair{prepared, AffinityOf(table, column)}).first;
        }
        CSqlStatement* st = it->second.first;
        const std::string& value = p.GetValue(slot);
        // BindKeptValue refuses a value the column's affinity would change, so the save stops
        // instead of storing altered text.
        if (!BindKeptValue(*st, 1, value, it->second.second)) {
            error_ = table + " row " + std::to_string(row) + " " + column + ": the value " + value +
                     " cannot be stored in the file's column without a change.";
            return false;
        }
        st->Bind(2, row);
        return Run(st);
    }

    // The level goes to the template's row of the column, found by its
    // name: the file's own row numbers may differ from the template's.
    bool Security(int level, const CParam& p) {
        const int columnKey = MakeColumnKey(p.GetTableId(), p.GetColumnNumber());
        auto known = namedIds_.find(columnKey);
        if (known == namedIds_.end()) {
            int named = -1;
            auto it = dictionary_.ColumnNameMap().find(columnKey);
            if (it != dictionary_.ColumnNameMap().end()) {
                // The name map holds "table%%column"; without that separator, or when the map has
                // no entry, named stays -1.
                const size_t percent = it->second.find("%%");
                if (percent != std::string::npos)
                    named = dictionary_.GetColumnId(std::string_view(it->second).substr(0, percent),
                                                    std::string_view(it->second).substr(percent + 2));
            }
            known = namedIds_.emplace(columnKey, named).first;
        }
        // When no template row was found by name, the parameter's own id is used as the
        // var_columns row.
        const int id = known->second >= 0 ? known->second : static_cast<int>(p.GetId());
        CSqlStatement* st = Prepare("UPDATE var_columns set var_security = ?1 where var_columns_id = ?2");
        if (!st) return false;
        st->Bind(1, level);
        st->Bind(2, id);
        return Run(st);
    }

private:
    // The affinity of the template's column, which decides how a value's
    // text is stored.
    Affinity AffinityOf(const std::string& table, const std::string& column) {
        auto columns = tableAffinities_.find(table);
        if (columns == tableAffinities_.end()) {
            std::unordered_map<std::string, Affinity> read;
            if (CSqlStatement* st = Prepare("SELECT name, type FROM pragma_table_info(?1)")) {
                st->Bind(1, table);
                while (st->NextRow()) read.emplace(LowerAscii(st->GetText(0)), AffinityOfDeclaredType(st->GetText(1)));
            }
            columns = tableAffinities_.emplace(table, std::move(read)).first;
        }
        auto it = columns->second.find(LowerAscii(column));
        return it == columns->second.end() ? Affinity::kBlob : it->second;
    }

    CSqlStatement* Prepare(const std::string& sql) {
        auto it = cache_.find(sql);
        // Statements are keyed by their SQL text, so preparing the same text again returns the
        // cached statement.
        if (it != cache_.end()) return it->second.get();
        try {
            auto st = db_.CreateStatement(sql);
            return cache_.emplace(sql, std::move(st)).first->second.get();
        } catch (const SqlPrepareError& e) {
            // A prepare failure becomes error text with the SQL appended, and the caller gets null
            // instead of the exception.
            error_ = std::string(e.what()) + "\n" + sql;
            return nullptr;
        }
    }

    bool Run(CSqlStatement* st) {
        const bool ok = RunSaveStatement(*st, services_);
        // The reset happens whether or not the step succeeded, so the cached statement can be
        // bound again for the next row.
        st->Reset();
        if (!ok) error_ = "A value could not be written: " + db_.LastErrorText();
        return ok;
    }

    CDbSQLite& db_;
    const Dictionary& dictionary_;
    std::string& error_;
    const DocumentServices* services_;
    // Owns every prepared statement; updates_ holds raw pointers into it, which stay valid because
    // nothing is ever erased.
    std::map<std::string, std::unique_ptr<CSqlStatement>> cache_;
    // The affinity of each column of each table met, by lower-case name.
    std::unordered_map<std::string, std::unordered_map<std::string, Affinity>> tableAffinities_;
    // The template's var_columns id of each column key, -1 when it has none.
    std::unordered_map<int, int> namedIds_;
    // Each column's update and the affinity of its column.
    std::unordered_map<std::string, std::pair<CSqlStatement*, Affinity>> updates_;
};

bool WriteDirectory(const CDirectory& dir, UpdateWriter& writer, const Dictionary& dictionary, int promptTable) {
    const int maxRows = dir.GetMaxRows();
    const int subCount = dir.GetSubdirectoryCount();
    const int row = dir.GetCurrentRow();
    const bool bay = dir.TableName() == "bay_config";
    // When the directory has as many subdirectories as rows, subdirectory 0 carries every row as
    // slots of one parameter list; otherwise each subdirectory is one row.
    const bool allRows = maxRows == subCount;
    // In the all-rows case only one pass runs, so subdirectories after the first are not read.
    const int passes = allRows ? 1 : subCount;

    for (int s = 0; s < passes; ++s) {
        const CSubdirectory* sub = dir.GetSubdirectory(s);
        // A missing subdirectory yields no parameters and the pass writes nothing.
        for (const CParam* p = sub ? sub->GetFirstParam() : nullptr; p; p = p->GetNext()) {
            const std::string& column = p->ColumnName();
            if (allRows) {
                // Known by the template's table, not by the file's row
                // numbers, which a file may give otherwise.
                const bool prompt = promptTable > 0 && p->GetTableId() == promptTable;
                // Only the slots the parameter has: rows beyond them keep the
                // template's values instead of being emptied.
                const int slots = std::min(maxRows, p->GetSlotCount());
                for (int i = 0; i < slots; ++i) {
                    if (prompt) {
                        if (!writer.Update("prompt_config", column, *p, i, i + 1)) return false;
                    } else if (!(bay && i != row)) {
                        if (!writer.Update(dir.TableName(), column, *p, i, i + 1)) return false;
                    }
                }
            } else if (IsSecurityColumn(column)) {
                // Per-row parameters write only the directory's current row; slot row maps to row
                // key row + 1.
                if (!writer.Update("security_config", column, *p, row, row + 1)) return false;
            } else {
                std::string table = dir.TableName();
                std::string target = column;
                auto it = dictionary.ColumnNameMap().find(MakeColumnKey(p->GetTableId(), p->GetColumnNumber()));
                if (it != dictionary.ColumnNameMap().end() && !it->second.empty()) {
                    const std::string& path = it->second;
                    // A mapped path redirects the write: text before the first '%' is the table
                    // and text two characters after it the column, as "alarm_config%%limit" gives
                    // alarm_config and limit.
                    size_t percent = path.find('%');
                    if (percent != std::string::npos) {
                        table = path.substr(0, percent);
                        target = path.substr(std::min(path.size(), percent + 2));
                    }
                }
                if (!writer.Update(table, target, *p, row, row + 1)) return false;
            }
        }
        // Security levels are written after the values of the same pass, stored one above the
        // parameter's level, so a level of 0 is written as 1.
        for (const CParam* p = sub ? sub->GetFirstParam() : nullptr; p; p = p->GetNext())
            if (!writer.Security(p->GetSecurityLevel() + 1, *p)) return false;
    }
    return true;
}

}  // namespace

bool HasTw4Extension(const std::string& path) {
    // The file name only: a folder named "x.tw4" must not pass for the extension.
    const std::string name = LowerAscii(FileNameOf(path));
    // The name must be longer than four characters, so a file named just ".tw4" is refused;
    // "A.TW4" passes.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".tw4") == 0;
}

bool WriteDocumentValues(const ConfigDocument& document, CDbSQLite& db, const Dictionary& dictionary,
                         std::string& error, const DocumentServices* services) {
    UpdateWriter writer(db, dictionary, error, services);
    const int promptKey = dictionary.GetColumnKey("prompt_config", "prompt_mode");
    // The table id is taken from bits 8 to 15 of the column key: a key of 0x0305 gives table 3. A
    // missing key gives -1, which no table id matches.
    const int promptTable = promptKey > 0 ? (promptKey >> 8) & 0xFF : -1;
    for (const auto& dir : document.Directories())
        if (!WriteDirectory(*dir, writer, dictionary, promptTable)) return false;
    return true;
}

bool WriteDocConfig(const ConfigDocument& document, CDbSQLite& db, std::string& error) {
    try {
        auto exists = db.CreateStatement(
            "SELECT COUNT(name) FROM sqlite_master WHERE type = 'table' AND name = 'doc_config'");
        // COUNT always yields one row; no row means the query itself failed.
        if (!exists->NextRow()) {
            error = "doc_config: " + db.LastErrorText();
            return false;
        }
        if (exists->GetInt(0) == 0 &&
            !db.Execute("CREATE TABLE doc_config (key TEXT DEFAULT '', value TEXT DEFAULT '');")) {
            error = "doc_config: " + db.LastErrorText();
            return false;
        }
        std::vector<std::pair<std::string, std::string>> entries;
        entries.emplace_back("ComPort", std::to_string(document.GetPortIndex()));
        entries.emplace_back("ComAddress", std::to_string(document.GetStationAddress()));
        for (int arm = 0; arm < kArmSlots; ++arm)
            entries.emplace_back("Arm" + std::to_string(arm + 1) + "Address", std::to_string(document.GetArmAddress(arm)));
        // The address is stored as a signed 32-bit number, so 0xC0000000 is written as
        // -1073741824.
        entries.emplace_back("IPAddress", std::to_string(static_cast<int32_t>(document.GetIPAddress())));
        entries.emplace_back("ComProtocol", std::to_string(document.GetProtocolType()));
        entries.emplace_back("CommPortSettings", document.SerialSettings());

        // These three statements are prepared once and reset and rebound for each of the kArmSlots
        // + 5 keys.
        auto count = db.CreateStatement("SELECT COUNT(key) FROM doc_config WHERE key = ?1;");
        auto insert = db.CreateStatement("INSERT INTO doc_config (value, key) VALUES (?1, ?2);");
        auto update = db.CreateStatement("UPDATE doc_config SET value = ?1 WHERE key = ?2;");
        for (const auto& [key, value] : entries) {
            count->Reset();
            count->Bind(1, key);
            if (!count->NextRow()) {
                error = "doc_config: " + db.LastErrorText();
                return false;
            }
            // A key already present is updated, which changes every row holding that key; an
            // absent key gets one new row.
            CSqlStatement* st = count->GetInt(0) == 0 ? insert.get() : update.get();
            st->Reset();
            st->Bind(1, value);
            st->Bind(2, key);
            if (!st->Execute()) {
                error = "doc_config " + key + ": " + db.LastErrorText();
                return false;
            }
        }
    } catch (const SqlPrepareError& e) {
        // A prepare failure or a failed step inside the try reports its own text and ends the
        // write.
        error = e.FullText();
        return false;
    } catch (const SqlStepError& e) {
        error = "doc_config: " + std::string(e.what());
        return false;
    }
    return true;
}

bool SaveConfigFile(ConfigDocument& document, const std::string& path, const DocumentServices& services) {
    // While busy the save is refused without any message.
    if (BusyFlag()) return false;
    if (!HasTw4Extension(path)) {
        ShowMessage(" File should be saved with .tw4 extension.");
        return false;
    }
    // Every message of the template copy is shown to the user through ShowMessage.
    const SaveMessages shown{[](const std::string& text) { ShowMessage(text); }};
    if (!services.dictionary)
        return ReportSaveFailure("The configuration", path, services, shown, "The data dictionary is not loaded.");
    const bool saved =
        SaveIntoTemplateCopy("The configuration", path, services, shown, [&](CDbSQLite& db, std::string& error) {
            // Document values are written before doc_config; if they fail, doc_config is not
            // touched.
            return WriteDocumentValues(document, db, *services.dictionary, error, &services) &&
                   WriteDocConfig(document, db, error);
        });
    if (!saved) return false;
    // The modified flag is cleared only after the copy was saved successfully.
    document.Modify(false);
    return true;
}

}  // namespace ferrolyn
