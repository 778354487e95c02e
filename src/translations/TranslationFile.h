#pragma once
// The translation file (".tw4lang"): a copy of the configuration template
// whose core_literals rows carry the translations in the column user. Open
// only reads it; a file of an older layout is migrated into a fresh copy of
// the template beside it; a save writes every translation into a new copy
// of the template and replaces the file only when that is complete.
#include <string>
#include <vector>

#include "model/FileServices.h"
#include "translations/TranslationData.h"

namespace ferrolyn {

struct TranslationLoad {
    bool loaded = false;
    // The file was migrated: the migrated file at this path is to be opened
    // as a document of its own; this open failed.
    std::string migratedPath;
};

// Opens a translation file read-only and reads its entries into data
// (replacing them only on success). Refusals have been shown when it
// returns. An old layout is migrated through MigrateTranslationFile.
TranslationLoad LoadTranslationFile(TranslationData& data, const std::string& path, const FileServices& services);

// Writes every entry's translation into a copy of services.templatePath and
// puts it at path in one rename. On failure the user has been told and the
// file at path is as it was. services.Fails breaks "copy", "statement",
// "commit" and "rename".
bool SaveTranslationFile(const TranslationData& data, const std::string& path, const FileServices& services);

struct TranslationMigration {
    bool migrated = false;
    std::string backupPath;  // where the old file's bytes now are
};

// The backup name of a file of the given revision: "x-1_5.tw4lang" beside
// "x.tw4lang", or the first free "x-1_5_NN.tw4lang" when that exists.
std::string TranslationBackupPath(const std::string& path, int revision);

// Moves the translations of an old file at path into a fresh copy of the
// template that takes its place; the old bytes stay at path until the new
// file is complete and are kept at the backup name. Every step is checked;
// on failure the file at path is untouched, nothing is left beside it and
// the user has been told. services.Fails breaks "copy", "attach",
// "statement", "commit", "backup" and "rename".
TranslationMigration MigrateTranslationFile(const std::string& path, int revision, const FileServices& services);

}  // namespace ferrolyn
