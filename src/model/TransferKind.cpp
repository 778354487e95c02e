#include "model/TransferKind.h"

namespace ferrolyn {
namespace {

constexpr int64_t kShort = 10000;
constexpr const char* kShortText = "10 Seconds ...";

constexpr TransferKindInfo kKinds[] = {
    {TransferKind::Firmware, nullptr, nullptr, kShort, kShortText, "Firmware File (*.img)|*.img|", "", "update.img"},
    {TransferKind::DriverDatabase, "card", "driver.txt", kShort, kShortText, "DriverDB File (*.tw4ddb)|*.tw4ddb|",
     ".tw4ddb", "newddb.tw4ddb"},
    {TransferKind::Configuration, nullptr, nullptr, kShort, kShortText, "FerrolynIV Files (*.TW4)|*.TW4;.TW4|",
     ".TW4;.TW4", nullptr},
    {TransferKind::ReportBatch1, "report batch 1", "report_batch_1.txt", kShort, kShortText,
     "Report File (*.tw4rep)|*.tw4rep|", ".tw4rep", nullptr},
    {TransferKind::ReportTrans1, "report trans 1", "report_trans_1.txt", kShort, kShortText,
     "Report File (*.tw4rep)|*.tw4rep|", ".tw4rep", nullptr},
    {TransferKind::ReportBatch2, "report batch 2", "report_batch_2.txt", kShort, kShortText,
     "Report File (*.tw4rep)|*.tw4rep|", ".tw4rep", nullptr},
    {TransferKind::ReportTrans2, "report trans 2", "report_trans_2.txt", kShort, kShortText,
     "Report File (*.tw4rep)|*.tw4rep|", ".tw4rep", nullptr},
    {TransferKind::ReportProve, "report prove", "report_prove.txt", kShort, kShortText,
     "Report File (*.tw4rep)|*.tw4rep|", ".tw4rep", nullptr},
    {TransferKind::EquationSet, "equation", "equation_set.txt", kShort, kShortText,
     "Equation File (*.tw4equ)|*.tw4equ|", ".tw4equ", nullptr},
    {TransferKind::Translation, "translation", "translation_file.txt", kShort, kShortText,
     "Translation File (*.tw4lang)|*.tw4lang|", ".tw4lang", "newtrans.tw4lang"},
    {TransferKind::TransactionLog, "trans log", "transaction_log.txt", 585000, "10 Minutes ...",
     "Text File (*.txt)|*.txt|", ".txt", nullptr},
    {TransferKind::EventLog, "event log", "event_log.txt", 300000, "5 Minutes ...", "Text File (*.txt)|*.txt|",
     ".txt", nullptr},
    {TransferKind::AuditLog, "audit log", "audit_log.txt", 300000, "5 Minutes ...", "Text File (*.txt)|*.txt|",
     ".txt", nullptr},
    {TransferKind::UserFile, nullptr, nullptr, kShort, kShortText, "", "", nullptr},
    {TransferKind::Report, nullptr, nullptr, kShort, kShortText, "", "", nullptr},
};

}  // namespace

const TransferKindInfo* FindTransferKind(int kind) {
    for (const auto& k : kKinds)
        if (int(k.kind) == kind) return &k;
    return nullptr;
}

}  // namespace ferrolyn
