/*
 * Connects the file transfer to the report formats: SavePulled parses a controller report pulled
 * from the controller and saves it as a report file, while BuildUpload opens a report file and
 * builds the slot's controller file for a push. Both use the dictionary passed to the constructor;
 * only BuildUpload uses the progress factory.
 */
#include "reports/ReportFileConverter.h"

#include "model/TransferKind.h"
#include "platform/FileBytes.h"
#include "platform/TempFile.h"
#include "reports/ControllerReport.h"
#include "reports/ReportFile.h"
#include "base/Messages.h"

namespace ferrolyn {

bool ReportFileConverter::SavePulled(TransferKind kind, const std::string& controllerFile, const std::string& path,
                                     std::string& reason) {
    // Any other kind returns false with reason untouched.
    if (kind != TransferKind::Report && !IsReportKind(kind)) return false;
    std::vector<uint8_t> bytes;
    if (ReadFileBytes(controllerFile, kMaxControllerReportSize, bytes, &reason) != FileRead::kOk) {
        // The staged file's name means nothing to the user.
        if (reason.rfind(controllerFile + ": ", 0) == 0) reason.erase(0, controllerFile.size() + 2);
        return false;
    }
    // The controller's file does not record the character set: a pull reads set 0.
    ControllerReportLayout pulled = ParseControllerReport(bytes, dictionary_);
    if (!pulled.ok()) {
        reason = pulled.error;
        return false;
    }
    std::string title = FileNameOf(path);
    // The title drops the last extension: "Shift A.tw4rep" gives "Shift A", while a dot at
    // position 0 is kept, so ".rep" stays whole.
    if (const size_t dot = title.find_last_of('.'); dot != std::string::npos && dot > 0) title.resize(dot);
    pulled.layout->SetTitle(title);
    return SaveReportFile(*pulled.layout, path, &reason);
}

std::string ReportFileConverter::BuildUpload(TransferKind kind, const std::string& documentPath,
                                             const std::string& dataFolder) {
    const int slot = ReportSlotOf(kind);
    // A kind with no report slot returns "" without a message.
    if (slot < 0) return {};
    ReportFileLayout report = OpenReportFile(documentPath, dictionary_);
    if (!report.ok()) {
        ShowPlainMessage(FileNameOf(documentPath) + ": " + report.error);
        return {};
    }
    return BuildUploadFile(*report.layout, slot, dataFolder, dictionary_, progress_);
}

}  // namespace ferrolyn
