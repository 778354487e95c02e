#include "model/DocumentTypes.h"

#include <cctype>

#include "resources/CommandIds.h"
#include "resources/DocumentString.h"

namespace ferrolyn {
namespace {

// In the order the templates are registered, which the Open dialog's
// filters follow.
constexpr DocumentType kTypes[] = {
    {DocumentKind::Configuration, IDR_TW4_CONFIG, IDR_K3X_CONFIG, ID_FILE_NEW, "Ferrolyn Config File", 0,
     TransferKind::Configuration, nullptr, false, "application/x-ferrolyn-config", "application/x-ferrolyn-k3x-config",
     nullptr},
    {DocumentKind::Report, IDR_REPORT, IDR_REPORT_RPX, ID_NEW_REPORT, "Report Configuration", 1, TransferKind::Report,
     nullptr, false, "application/x-ferrolyn-report", "application/x-ferrolyn-rpx-report", nullptr},
    {DocumentKind::EquationSet, IDR_EQUATION, IDR_EQUATION_EQX, ID_NEW_EQUATIONSET, "Equation Set", 3,
     TransferKind::EquationSet, nullptr, false, "application/x-ferrolyn-equations",
     "application/x-ferrolyn-eqx-equations", "Equations Ready"},
    {DocumentKind::Translation, IDR_TRANSLATION, IDR_TRANSLATION_LGX, ID_NEW_TRANSLATION, "Translation", 2,
     TransferKind::Translation, "newtrans.tw4lang", true, "application/x-ferrolyn-translation",
     "application/x-ferrolyn-lgx-translation", "Translation Ready"},
    {DocumentKind::DriverDatabase, IDR_DRIVERDB, IDR_DRIVERDB_3DB, ID_NEW_DRIVERDB, "Driver Database", 4,
     TransferKind::DriverDatabase, "newddb.tw4ddb", false, "application/x-ferrolyn-driverdb",
     "application/x-ferrolyn-3db-driverdb", "Driver Database is Ready"},
};

std::string FirstExtension(int templateId) {
    if (templateId == 0) return {};
    const DocumentString d = DocumentStringOf(templateId);
    return d.extensions.empty() ? std::string() : d.extensions.front();
}

}  // namespace

std::span<const DocumentType> DocumentTypes() { return kTypes; }

const DocumentType& DocumentTypeOf(DocumentKind kind) {
    for (const DocumentType& t : kTypes)
        if (t.kind == kind) return t;
    return kTypes[0];
}

const DocumentType* DocumentTypeOfTransfer(int transferKind) {
    if (IsReportKind(transferKind)) transferKind = int(TransferKind::Report);
    for (const DocumentType& t : kTypes)
        if (int(t.transferKind) == transferKind && t.kind != DocumentKind::Configuration) return &t;
    return nullptr;
}

const DocumentType* DocumentTypeOfFile(const std::string& path) {
    const std::string ext = ExtensionOf(path);
    if (ext.empty()) return nullptr;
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
    for (const std::string& spelling : {upper, lower})
        if (spelling != ext) patterns += ";*" + spelling;
    return d.filterName + "|" + patterns + "|All Files (*.*)|*";
}

bool IsLegacyPath(const DocumentType& type, const std::string& path) {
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
    if (ext.empty()) return chosen + SaveExtension(type);
    if (IsLegacyPath(type, chosen)) return chosen.substr(0, chosen.size() - ext.size()) + SaveExtension(type);
    return chosen;
}

}  // namespace ferrolyn
