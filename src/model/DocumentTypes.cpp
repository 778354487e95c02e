/*
 * Keeps one fixed description for each of the five document kinds and answers lookups over it: by
 * kind, by the transfer a pull yields, and by a file's extension. Extensions come from the
 * document string of each type's template resource, and the first one listed counts. The save
 * filter, the legacy-path test and the proposed save path are all derived from those extensions.
 * So a template's document string decides which files a type claims.
 */
#include "model/DocumentTypes.h"

#include <cctype>

#include "resources/CommandIds.h"
#include "resources/DocumentString.h"

namespace ferrolyn {
namespace {

// The equation set has no report slots, so its pulled file is staged under this one name.
constexpr const char* kEquationControllerFiles[] = {"equation.cfg"};

// In the order the templates are registered, which the Open dialog's
// filters follow.
constexpr DocumentType kTypes[] = {
    {.kind = DocumentKind::Configuration,
     .templateId = IDR_TW4_CONFIG,
     .legacyTemplateId = IDR_K3X_CONFIG,
     .newCommand = ID_FILE_NEW,
     .newLabel = "Ferrolyn Config File",
     .newPosition = 0,
     .transferKind = TransferKind::Configuration,
     .controllerFormat = false,
     .controllerFiles = {},
     .pushName = nullptr,
     .pushAnnounced = false,
     .mimeType = "application/x-ferrolyn-config",
     .legacyMimeType = "application/x-ferrolyn-k3x-config",
     .readyText = nullptr,
     .pullChoice = nullptr,
     .pullChoicePosition = 0},
    {.kind = DocumentKind::Report,
     .templateId = IDR_REPORT,
     .legacyTemplateId = IDR_REPORT_RPX,
     .newCommand = ID_NEW_REPORT,
     .newLabel = "Report Configuration",
     .newPosition = 1,
     .transferKind = TransferKind::Report,
     .controllerFormat = true,
     .controllerFiles = DefaultReportFileNames,
     .pushName = nullptr,
     .pushAnnounced = false,
     .mimeType = "application/x-ferrolyn-report",
     .legacyMimeType = "application/x-ferrolyn-rpx-report",
     .readyText = nullptr,
     .pullChoice = "Report Files",
     .pullChoicePosition = 1},
    {.kind = DocumentKind::EquationSet,
     .templateId = IDR_EQUATION,
     .legacyTemplateId = IDR_EQUATION_EQX,
     .newCommand = ID_NEW_EQUATIONSET,
     .newLabel = "Equation Set",
     .newPosition = 3,
     .transferKind = TransferKind::EquationSet,
     .controllerFormat = true,
     .controllerFiles = kEquationControllerFiles,
     .pushName = nullptr,
     .pushAnnounced = false,
     .mimeType = "application/x-ferrolyn-equations",
     .legacyMimeType = "application/x-ferrolyn-eqx-equations",
     .readyText = "Equations Ready",
     .pullChoice = "Equations File",
     .pullChoicePosition = 0},
    {.kind = DocumentKind::Translation,
     .templateId = IDR_TRANSLATION,
     .legacyTemplateId = IDR_TRANSLATION_LGX,
     .newCommand = ID_NEW_TRANSLATION,
     .newLabel = "Translation",
     .newPosition = 2,
     .transferKind = TransferKind::Translation,
     .controllerFormat = false,
     .controllerFiles = {},
     .pushName = "newtrans.tw4lang",
     .pushAnnounced = true,
     .mimeType = "application/x-ferrolyn-translation",
     .legacyMimeType = "application/x-ferrolyn-lgx-translation",
     .readyText = "Translation Ready",
     .pullChoice = "Translation File",
     .pullChoicePosition = 3},
    {.kind = DocumentKind::DriverDatabase,
     .templateId = IDR_DRIVERDB,
     .legacyTemplateId = IDR_DRIVERDB_3DB,
     .newCommand = ID_NEW_DRIVERDB,
     .newLabel = "Driver Database",
     .newPosition = 4,
     .transferKind = TransferKind::DriverDatabase,
     .controllerFormat = false,
     .controllerFiles = {},
     .pushName = "newddb.tw4ddb",
     .pushAnnounced = false,
     .mimeType = "application/x-ferrolyn-driverdb",
     .legacyMimeType = "application/x-ferrolyn-3db-driverdb",
     .readyText = "Driver Database is Ready",
     .pullChoice = "Driver Database File",
     .pullChoicePosition = 2},
};

// A template id of 0 marks a type without that format and yields an empty extension without
// consulting the resources. A document string that lists no extensions also yields an empty one.
std::string FirstExtension(int templateId) {
    if (templateId == 0) return {};
    const DocumentString d = DocumentStringOf(templateId);
    return d.extensions.empty() ? std::string() : d.extensions.front();
}

}  // namespace

std::span<const DocumentType> DocumentTypes() { return kTypes; }

// Each of the five kinds has an entry. The fallback to the first entry, Configuration, is
// therefore reached only for a value outside the enumeration.
const DocumentType& DocumentTypeOf(DocumentKind kind) {
    for (const DocumentType& t : kTypes)
        if (t.kind == kind) return t;
    return kTypes[0];
}

const DocumentType* DocumentTypeOfTransfer(TransferKind transferKind) {
    // Every report slot is folded into Report first, so a pull of any slot finds the Report entry.
    if (IsReportKind(transferKind)) transferKind = TransferKind::Report;
    // Configuration is skipped, so a configuration transfer yields null here.
    for (const DocumentType& t : kTypes)
        if (t.transferKind == transferKind && t.kind != DocumentKind::Configuration) return &t;
    return nullptr;
}

const DocumentType* DocumentTypeOfFile(const std::string& path) {
    const std::string ext = ExtensionOf(path);
    // A path without an extension claims no type.
    if (ext.empty()) return nullptr;
    // Only current-format extensions are matched, so a previous generation's file yields null. The
    // first matching entry in kTypes wins.
    for (const DocumentType& t : kTypes)
        if (SameExtension(ext, SaveExtension(t))) return &t;
    return nullptr;
}

std::string SaveExtension(const DocumentType& type) { return FirstExtension(type.templateId); }

std::string LegacyExtension(const DocumentType& type) { return FirstExtension(type.legacyTemplateId); }

std::string SaveFilter(const DocumentType& type) {
    const DocumentString d = DocumentStringOf(type.templateId);
    std::string ext = SaveExtension(type);
    std::string upper = ext, lower = ext;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Both spellings: the file dialog matches its patterns exactly.
    std::string patterns = "*" + ext;
    // For .tw4rep, upper is .TW4REP and lower equals ext, so patterns becomes *.tw4rep;*.TW4REP. A
    // mixed-case extension gets both other spellings added. An empty extension leaves only *.
    for (const std::string& spelling : {upper, lower})
        if (spelling != ext) patterns += ";*" + spelling;
    // Filter parts are separated by |: the name, its patterns, then the all-files pair.
    return d.filterName + "|" + patterns + "|All Files (*.*)|*";
}

bool IsLegacyPath(const DocumentType& type, const std::string& path) {
    // An empty legacy extension means the type has no previous generation. The check keeps an
    // extensionless path from matching it.
    const std::string legacy = LegacyExtension(type);
    return !legacy.empty() && SameExtension(ExtensionOf(path), legacy);
}

std::string ProposedSaveName(const DocumentType& type, const std::string& path) {
    // The whole name with its extension: the save dialog checks that name
    // for an existing file, not one with an extension added afterwards.
    return CurrentFormatPath(type, path);
}

std::string CurrentFormatPath(const DocumentType& type, const std::string& chosen) {
    const std::string ext = ExtensionOf(chosen);
    // For a type whose save extension is .tw4rep, plant becomes plant.tw4rep.
    if (ext.empty()) return chosen + SaveExtension(type);
    // A previous generation's extension is cut off and replaced, so the old file is never written.
    // Any other extension is kept as chosen.
    if (IsLegacyPath(type, chosen)) return chosen.substr(0, chosen.size() - ext.size()) + SaveExtension(type);
    return chosen;
}

}  // namespace ferrolyn
