/*
 * Describes each transfer kind from the kKinds table and derives the file chooser filter, the
 * default extension and the remote push name. A document type's description is preferred, the
 * configuration's included. The firmware resource string comes next, and the table's log columns
 * are used last. PushKindOfFile goes the other way, from a chosen file's extension to the kind it
 * is pushed as.
 */
#include "model/TransferKind.h"

#include "model/DocumentTypes.h"
#include "resources/CommandIds.h"
#include "resources/DocumentString.h"

namespace ferrolyn {
namespace {

// Used as timeoutMs, so 10000 ms is the 10 seconds that kShortText shows.
constexpr int64_t kShort = 10000;
constexpr const char* kShortText = "10 Seconds ...";

constexpr const char* kTextFilter = "Text File (*.txt)|*.txt|";
constexpr const char* kText = ".txt";

// The lookup is a linear search, so the row order is free. Kinds 13 and 14 have no row, so
// FindTransferKind gives null for them. Rows with a null keyword have no pull request. Only the
// three log rows carry a filter and an extension.
constexpr TransferKindInfo kKinds[] = {
    {TransferKind::Firmware, nullptr, nullptr, kShort, kShortText, nullptr, nullptr},
    {TransferKind::DriverDatabase, "card", "driver.txt", kShort, kShortText, nullptr, nullptr},
    {TransferKind::Configuration, nullptr, nullptr, kShort, kShortText, nullptr, nullptr},
    {TransferKind::ReportBatch1, "report batch 1", "report_batch_1.txt", kShort, kShortText, nullptr, nullptr},
    {TransferKind::ReportTrans1, "report trans 1", "report_trans_1.txt", kShort, kShortText, nullptr, nullptr},
    {TransferKind::ReportBatch2, "report batch 2", "report_batch_2.txt", kShort, kShortText, nullptr, nullptr},
    {TransferKind::ReportTrans2, "report trans 2", "report_trans_2.txt", kShort, kShortText, nullptr, nullptr},
    {TransferKind::ReportProve, "report prove", "report_prove.txt", kShort, kShortText, nullptr, nullptr},
    {TransferKind::EquationSet, "equation", "equation_set.txt", kShort, kShortText, nullptr, nullptr},
    {TransferKind::Translation, "translation", "translation_file.txt", kShort, kShortText, nullptr, nullptr},
    {TransferKind::TransactionLog, "trans log", "transaction_log.txt", 585000, "10 Minutes ...", kTextFilter, kText},
    {TransferKind::EventLog, "event log", "event_log.txt", 300000, "5 Minutes ...", kTextFilter, kText},
    {TransferKind::AuditLog, "audit log", "audit_log.txt", 300000, "5 Minutes ...", kTextFilter, kText},
    {TransferKind::UserFile, nullptr, nullptr, kShort, kShortText, nullptr, nullptr},
    {TransferKind::Report, nullptr, nullptr, kShort, kShortText, nullptr, nullptr},
};

// The firmware image is no document, yet its type is described like one.
constexpr const char* kFirmwarePushName = "update.img";

// The document type of a kind, the configuration's included.
const DocumentType* TypeOf(TransferKind kind) {
    // The configuration is taken by its DocumentKind rather than through DocumentTypeOfTransfer.
    if (kind == TransferKind::Configuration) return &DocumentTypeOf(DocumentKind::Configuration);
    return DocumentTypeOfTransfer(kind);
}

}  // namespace

// Returns the first row whose kind matches, or null after checking every row.
const TransferKindInfo* FindTransferKind(TransferKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Order of sources: a document type's template string, then the firmware resource, then the table.
// For EventLog, when TypeOf gives none, the result is "Text File (*.txt)|*.txt|".
std::string TransferFileFilter(TransferKind kind) {
    if (const DocumentType* type = TypeOf(kind)) {
        const DocumentString d = DocumentStringOf(type->templateId);
        return d.filterName + "|*" + SaveExtension(*type) + "|";
    }
    if (kind == TransferKind::Firmware) {
        const DocumentString d = DocumentStringOf(IDR_FIRMWARE);
        // Only the first firmware extension goes into the filter; a resource with no extensions
        // gives an empty filter.
        return d.extensions.empty() ? std::string() : d.filterName + "|*" + d.extensions.front() + "|";
    }
    const TransferKindInfo* info = FindTransferKind(kind);
    // A null row or null logFilter yields an empty string, so no std::string is ever built from a
    // null pointer.
    return info && info->logFilter ? info->logFilter : "";
}

std::string TransferFileExtension(TransferKind kind) {
    if (const DocumentType* type = TypeOf(kind)) return SaveExtension(*type);
    const TransferKindInfo* info = FindTransferKind(kind);
    return info && info->logExtension ? info->logExtension : "";
}

// A recognised document type wins over a firmware extension.
std::optional<TransferKind> PushKindOfFile(const std::string& path) {
    if (const DocumentType* type = DocumentTypeOfFile(path)) return type->transferKind;
    const DocumentString firmware = DocumentStringOf(IDR_FIRMWARE);
    const std::string ext = ExtensionOf(path);
    for (const std::string& e : firmware.extensions)
        if (!ext.empty() && SameExtension(ext, e)) return TransferKind::Firmware;
    return std::nullopt;
}

const char* PushRemoteName(TransferKind kind) {
    if (kind == TransferKind::Firmware) return kFirmwarePushName;
    const DocumentType* type = TypeOf(kind);
    // Kinds without a document type, and types without a pushName, give null.
    return type ? type->pushName : nullptr;
}

}  // namespace ferrolyn
