#include "translations/TranslationFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "model/AsciiCase.h"
#include "model/CDbSQLite.h"
#include "model/FileBounds.h"
#include "model/FileRevision.h"
#include "model/LoadNotes.h"
#include "model/ReadSnapshot.h"
#include "model/TemplateSave.h"
#include "model/Transaction.h"
#include "platform/TempFile.h"
#include "platform/Utf16.h"
#include "base/Messages.h"
#include "base/Progress.h"

namespace ferrolyn {

namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        size_t n = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) n = 1;
        else if (b >= 0xE0 && b <= 0xEF) n = 2, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        else if (b >= 0xF0 && b <= 0xF4) n = 3, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        else return false;
        if (static_cast<size_t>(end - p) <= n || p[1] < lo || p[1] > hi) return false;
        for (size_t k = 2; k <= n; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        p += n + 1;
    }
    return true;
}

// NULL reads as empty. Bytes that are not UTF-8 are mended, never passed on.
std::string ReadText(CSqlStatement& st, int column) {
    const std::string_view text = st.GetTextView(column);
    return IsUtf8(text) ? std::string(text) : ValidUtf8(text);
}

// Rows core_literals may have: one per prompt id that a 16-bit id can name.
constexpr long long kMaxPromptRows = 65536;

// The ids of the template's prompts: a translation of any other id would be
// dropped by the save, which writes into a copy of the template. Read as any
// file is: a template that cannot be read so names none.
std::optional<std::set<int64_t>> TemplatePromptIds(const std::string& templatePath) {
    CDbSQLite db;
    if (templatePath.empty() || !db.OpenReadOnly(templatePath)) return std::nullopt;
    try {
        RequireOrdinaryTable(db, "core_literals");
        std::set<int64_t> ids;
        auto st = db.CreateStatement("SELECT core_literals_id FROM core_literals");
        RowLimit limit("core_literals", kMaxPromptRows);
        while (st->NextRow()) {
            limit.Count();
            ids.insert(st->GetInt64(0));
        }
        return ids;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Reads the prompts by their names, in id order. A row whose id names no
// prompt (not a whole number from 1 to 65535, a second row with an id met
// before, an id the template lacks) is no entry, and when it holds a
// translation that is noted: the save could not write it.
// False when the file has no core_literals at all.
bool ReadEntries(CDbSQLite& db, const std::optional<std::set<int64_t>>& templateIds,
                 std::vector<TranslationEntry>& entries, LoadNotes& notes) {
    RequireOrdinaryTable(db, "core_literals");
    const std::set<std::string> names = ColumnNamesOf(db, "core_literals");
    if (names.empty()) return false;
    for (const char* column : {"core_literals_id", "english", "user"}) RequireColumn(names, "core_literals", column);
    // The carried second column, where the file has it.
    const bool source = names.count("lit_source") > 0;
    // Rows with the same id in the order they were stored: the first is kept.
    auto st = PrepareInStoredOrder(db,
                                   std::string("SELECT core_literals_id, english, user, ") +
                                       (source ? "lit_source" : "''") + " FROM core_literals",
                                   "core_literals_id");
    RowLimit limit("core_literals", kMaxPromptRows);
    std::set<int64_t> seen;
    int row = 0;
    while (st->NextRow()) {
        limit.Count();
        ++row;
        const int64_t id = st->GetInt64(0);
        // 0 is the template's empty placeholder.
        if (st->ColumnType(0) == ColumnKind::kInteger && id == 0) continue;
        std::string why;
        if (st->ColumnType(0) != ColumnKind::kInteger || id < 1 || id > 65535)
            why = "it is no prompt number from 1 to 65535";
        else if (!seen.insert(id).second)
            why = "an earlier row has the same id";
        else if (templateIds && !templateIds->count(id))
            why = "the template has no prompt " + std::to_string(id);
        if (!why.empty()) {
            const std::string idText = st->IsNull(0) ? std::string("NULL") : ReadText(*st, 0);
            const std::string user = ReadText(*st, 2);
            if (!user.empty())
                notes.Add(std::to_string(row), "core_literals row with id " + idText + " is not kept (" + why +
                                                   "); its translation was '" + user + "'.");
            continue;
        }
        TranslationEntry entry;
        entry.id = static_cast<uint16_t>(id);
        entry.english = ReadText(*st, 1);
        entry.user = ReadText(*st, 2);
        entry.source = ReadText(*st, 3);
        entries.push_back(std::move(entry));
    }
    return true;
}

std::string Formatted(const char* format, int a, int b, int c) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The old file's bytes under the backup name, without ever overwriting a
// file there. A copy, not a hard link: the save that follows writes a file
// with other links in place, and would change the backup with it.
bool KeepOldBytes(const std::string& path, const std::string& backup, std::string& error) {
    const std::string source = SaveTarget(path);
    if (Exists(backup)) {
        error = backup + " already exists.";
        return false;
    }
    TempFile copy({}, TargetName::Own);
    if (!copy.CreateCopy(source, backup) || Exists(backup) || !copy.Commit()) {
        error = copy.Error().empty() ? "Could not create " + backup : copy.Error();
        return false;
    }
    return true;
}

class MigrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

TranslationLoad LoadTranslationFile(TranslationData& data, const std::string& path, const FileServices& services) {
    TranslationLoad result;
    if (!IsRegularFile(path)) {
        ShowMessage(path + " not found.");
        return result;
    }
    CDbSQLite db;
    // Opening never changes the user's file.
    if (!db.OpenReadOnly(path)) {
        ShowMessage(OpenFailureText(db));
        return result;
    }
    std::vector<TranslationEntry> entries;
    LoadNotes notes;
    try {
        // A damaged page reads as fewer rows without an error: the prompts
        // it holds would be lost at the next save.
        RequireIntactFile(db);
        const int revision = ReadRevision(db);
        switch (ClassifyRevision(revision)) {
        case RevisionAction::Refuse:
            ShowPlainMessage(Formatted(
                "This translation file was saved with a version of Ferrolyn older than %d.%d.%d and cannot be opened.",
                0, 3, 0));
            return result;
        case RevisionAction::Migrate: {
            // The migration reads every row of it once for each of the
            // template's prompts: no more rows than a file may hold.
            RequireOrdinaryTable(db, "core_literals");
            RowLimit limit("core_literals", kMaxPromptRows);
            for (auto rows = db.CreateStatement("SELECT core_literals_id FROM core_literals"); rows->NextRow();)
                limit.Count();
            db.Close();
            if (MigrateTranslationFile(path, revision, services).migrated) result.migratedPath = path;
            return result;
        }
        case RevisionAction::Load:
            break;
        }
        if (!ReadEntries(db, TemplatePromptIds(services.templatePath), entries, notes)) {
            ShowMessage(InvalidFileText(path));
            return result;
        }
    } catch (const std::exception&) {
        ShowMessage(ReadFailureText(path));
        return result;
    }
    db.Close();
    if (!notes.Empty() && !notes.PrintWhenSilent(path)) ShowMessage(notes.Message(path));
    data.entries = std::move(entries);
    services.Status(0, "Translation Ready");
    result.loaded = true;
    return result;
}

bool SaveTranslationFile(const TranslationData& data, const std::string& path, const FileServices& services) {
    const SaveMessages shown{[](const std::string& text) { ShowMessage(text); }};
    return SaveIntoTemplateCopy("The translation", path, services, shown, [&](CDbSQLite& db, std::string& error) {
        auto update = db.CreateStatement("UPDATE core_literals SET user=?1 WHERE core_literals_id=?2");
        for (const TranslationEntry& e : data.entries) {
            update->Reset();
            update->BindUnowned(1, e.user);
            update->Bind(2, static_cast<int>(e.id));
            if (!RunSaveStatement(*update, &services)) {
                error = "The translation of prompt " + std::to_string(e.id) +
                        " could not be written: " + db.LastErrorText();
                return false;
            }
        }
        return true;
    });
}

std::string TranslationBackupPath(const std::string& path, int revision) {
    const std::string name = FileNameOf(path);
    const std::string folder = path.substr(0, path.size() - name.size());
    // Only the file name counts: a folder named "x.tw4 files" is no extension.
    size_t cut = LowerAscii(name).find(".tw4");
    if (cut == std::string::npos || cut == 0) {
        cut = name.find_last_of('.');
        if (cut == std::string::npos || cut == 0) cut = name.size();
    }
    const std::string base = folder + name.substr(0, cut);
    const int major = (revision >> 16) & 0xFF, minor = (revision >> 8) & 0xFF;
    std::string backup = base + Formatted("-%d_%d.tw4lang", major, minor, 0);
    for (int n = 1; Exists(backup); ++n) backup = base + Formatted("-%d_%d_%02d.tw4lang", major, minor, n);
    return backup;
}

TranslationMigration MigrateTranslationFile(const std::string& path, int revision, const FileServices& services) {
    TranslationMigration result;
    ShowPlainMessage(Formatted(
        "This translation file was saved with an old version of Ferrolyn and will be updated to the %d.%d.%d version "
        "now.",
        kCurrentMajor, kCurrentMinor, 0));
    auto fail = [&](const std::string& text) {
        ShowPlainMessage("An unexpected error occured.  The Ferrolyn IV translation file was not updated.\n\nMessage:\n" +
                         text);
        return result;
    };
    const std::string backup = TranslationBackupPath(path, revision);
    TempFile temp;
    if (services.Fails("copy") || !temp.CreateCopy(services.templatePath, path))
        return fail(temp.Error().empty() ? "Could not create the new file." : temp.Error());
    try {
        // The progress window holds the busy state; it goes on every path.
        std::unique_ptr<IProgress> progress = MakeProgress(services.progress, "Migrating Ferrolyn Translations...");
        progress->SetText("Starting translation migration.");
        CDbSQLite db;
        if (!db.Open(temp.Path())) throw MigrationError("Could not open " + temp.ShownPath());
        auto check = [&](bool ok, const char* step, const std::string& what) {
            if (!ok || services.Fails(step)) throw MigrationError(what + ": " + db.LastErrorText());
        };
        // The old file is attached as a private copy: SQLite would open the
        // side files beside the file itself (and apply another user's
        // journal to it), and would read a name beginning with "file:" as
        // a URI.
        ReadSnapshot old;
        if (old.Take(path, true) != ReadSnapshot::Outcome::kTaken)
            throw MigrationError(old.Refusal().empty() ? InvalidFileText(path) : old.Refusal());
        {
            auto attach = db.CreateStatement("ATTACH DATABASE ?1 AS OldDB");
            attach->Bind(1, old.CopyPath());
            check(attach->Execute(), "attach", "Could not attach " + path);
        }
        {
            Transaction update(db);
            check(update.Began(), "statement", "Could not begin the update");
            // A NULL translation of an old file becomes '': the column is
            // NOT NULL in the template, and one NULL would fail the update.
            check(db.Execute("UPDATE main.core_literals SET user = COALESCE((SELECT user FROM OldDB.core_literals "
                             "WHERE core_literals_id = main.core_literals.core_literals_id), '') WHERE EXISTS "
                             "(SELECT user FROM OldDB.core_literals WHERE core_literals_id = "
                             "main.core_literals.core_literals_id);"),
                  "statement", "Could not carry the translations over");
            check(update.Commit(), "commit", "Could not commit the update");
        }
        check(db.Execute("DETACH DATABASE OldDB"), "statement", "Could not detach " + path);
        db.Close();
        std::string error;
        if (services.Fails("backup") || !KeepOldBytes(path, backup, error))
            throw MigrationError(error.empty() ? "Could not create " + backup : error);
        if (services.Fails("rename") || !temp.Commit()) {
            // The old file is still in place: the backup would be a stray copy.
            ::unlink(backup.c_str());
            throw MigrationError(temp.Error().empty() ? "Could not replace " + path : temp.Error());
        }
    } catch (const SqlPrepareError& e) {
        temp.Discard();
        return fail(e.FullText());
    } catch (const SqlStepError& e) {
        temp.Discard();
        return fail(e.what());
    } catch (const MigrationError& e) {
        temp.Discard();
        return fail(e.what());
    }
    ShowPlainMessage(
        "The Ferrolyn IV translation file was successfully updated.\n\nThe original translation file has been backed "
        "up and renamed to '" +
        FileNameOf(backup) + "'.");
    result.migrated = true;
    result.backupPath = backup;
    return result;
}

}  // namespace ferrolyn
