#pragma once
// The shared vocabulary of file transfer with a controller's FTP server: what
// is transferred, in which direction, under which remote names, and the
// request file the controller reads.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

namespace ferrolyn {

enum class TransferKind : int {
    Firmware = 0,
    DriverDatabase = 1,
    Configuration = 2,  // file filter only
    ReportBatch1 = 3,
    ReportTrans1 = 4,
    ReportBatch2 = 5,
    ReportTrans2 = 6,
    ReportProve = 7,
    EquationSet = 8,
    Translation = 9,
    TransactionLog = 10,
    EventLog = 11,
    AuditLog = 12,
    UserFile = 15,  // a file the user chooses; its extension decides
    Report = 16,    // inside a pull only
};

enum class TransferDirection : int { Push = 0, Pull = 1 };

// The controller's request file: "get KEYWORD" or "clear directory",
// narrow text without a line terminator.
inline constexpr const char* CommandFile = ".command";

inline constexpr unsigned kControllerFtpPort = 21;

// One row of the per-kind table; null texts where the kind has none.
struct TransferKindInfo {
    TransferKind kind;
    const char* keyword;      // pull request: "get " + keyword
    const char* remoteName;   // the file the controller produces
    int64_t timeoutMs;        // once the controller has started
    const char* waitText;
    // The file chooser's filter of a kind that is no document type (the
    // logs); a document type's and the firmware image's come from their
    // descriptions.
    const char* logFilter;
    const char* logExtension;
};

// The row of a kind; null for a value that names no kind (a number read
// from outside: 13, 14, above 16).
const TransferKindInfo* FindTransferKind(TransferKind kind);

// The file chooser's filter of a kind ("Report File (*.tw4rep)|*.tw4rep|"),
// empty for a kind without one, and its default extension (".tw4rep").
std::string TransferFileFilter(TransferKind kind);
std::string TransferFileExtension(TransferKind kind);
// The kind a chosen file is pushed as, by its whole extension in any
// letter case: a document of the current format or a firmware image;
// nullopt for any other file.
std::optional<TransferKind> PushKindOfFile(const std::string& path);
// The name a pushed file takes on the controller, for the kinds that are
// sent as they are; null for those built for each push (reports, equation
// sets) and the configuration, which goes through Push All.
const char* PushRemoteName(TransferKind kind);
// The controller's report slots in slot order: ReportBatch1 is slot 0.
inline constexpr TransferKind kReportSlotKinds[] = {TransferKind::ReportBatch1, TransferKind::ReportTrans1,
                                                    TransferKind::ReportBatch2, TransferKind::ReportTrans2,
                                                    TransferKind::ReportProve};
inline constexpr int kReportSlots = static_cast<int>(std::size(kReportSlotKinds));
// The report slot a kind pulls or pushes; -1 for a kind that is no slot
// (TransferKind::Report among them: it stands for whichever slot is chosen).
constexpr int ReportSlotOf(TransferKind kind) {
    for (int slot = 0; slot < kReportSlots; ++slot)
        if (kReportSlotKinds[slot] == kind) return slot;
    return -1;
}
constexpr bool IsReportKind(TransferKind kind) { return ReportSlotOf(kind) >= 0; }
// The kind of report slot `slot`, which the caller has checked to lie in
// 0 .. kReportSlots - 1.
constexpr TransferKind ReportSlotKind(int slot) { return kReportSlotKinds[slot]; }

// The local names of the controller's report files by report slot.
inline constexpr const char* DefaultReportFileNames[kReportSlots] = {"BAT_RPT1.CFG", "TRANRPT1.CFG", "BAT_RPT2.CFG",
                                                                     "TRANRPT2.CFG", "PROVERPT.CFG"};

}  // namespace ferrolyn
