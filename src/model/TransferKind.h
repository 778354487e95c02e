#pragma once
// The shared vocabulary of file transfer with a controller's FTP server: what
// is transferred, in which direction, under which remote names, and the
// request file the controller reads.
#include <cstdint>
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

// The row of a kind code; null for codes without one (13, 14, above 16).
const TransferKindInfo* FindTransferKind(int kind);

// The file chooser's filter of a kind ("Report File (*.tw4rep)|*.tw4rep|"),
// empty for a kind without one, and its default extension (".tw4rep").
std::string TransferFileFilter(int kind);
std::string TransferFileExtension(int kind);
// The kind a chosen file is pushed as, by its whole extension in any
// letter case: a document of the current format or a firmware image;
// nullopt for any other file.
std::optional<TransferKind> PushKindOfFile(const std::string& path);
// The name a pushed file takes on the controller, for the kinds that are
// sent as they are; null for those built for each push (reports, equation
// sets) and the configuration, which goes through Push All.
const char* PushRemoteName(TransferKind kind);
// The controller's report slots: kinds ReportBatch1 (slot 0) to ReportProve.
inline constexpr int kReportSlots = int(TransferKind::ReportProve) - int(TransferKind::ReportBatch1) + 1;
inline bool IsReportKind(int kind) {
    return kind >= int(TransferKind::ReportBatch1) && kind <= int(TransferKind::ReportProve);
}

// The local names of the controller's report files by report slot.
inline constexpr const char* DefaultReportFileNames[kReportSlots] = {"BAT_RPT1.CFG", "TRANRPT1.CFG", "BAT_RPT2.CFG",
                                                                     "TRANRPT2.CFG", "PROVERPT.CFG"};

}  // namespace ferrolyn
