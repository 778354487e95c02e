#pragma once
// The shared vocabulary of file transfer with a controller's FTP server: what
// is transferred, in which direction, under which remote names, and the
// request file the controller reads.
#include <cstdint>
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
    const char* filter;       // file chooser filter ("" for templates' own)
    const char* extension;    // default extension of the chooser ("" none)
    const char* pushName;     // remote name of a push
};

// The row of a kind code; null for codes without one (13, 14, above 16).
const TransferKindInfo* FindTransferKind(int kind);
inline bool IsReportKind(int kind) { return kind >= 3 && kind <= 7; }

// The local names of the controller's report files by report slot (kind - 3).
inline constexpr const char* DefaultReportFileNames[5] = {"BAT_RPT1.CFG", "TRANRPT1.CFG", "BAT_RPT2.CFG",
                                                          "TRANRPT2.CFG", "PROVERPT.CFG"};

}  // namespace ferrolyn
