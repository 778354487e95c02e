#pragma once
// The file transfer's converter of reports: a pulled controller report
// becomes a report file at the chosen path, and a saved report file becomes
// the controller report of a slot before a push. Other kinds are not its own.
#include <string>

#include "model/ControllerFileConverter.h"
#include "base/Progress.h"

namespace ferrolyn {

class Dictionary;

class ReportFileConverter : public ControllerFileConverter {
public:
    // progress: makes the window of a build before a push.
    ReportFileConverter(const Dictionary& dictionary, ProgressFactory progress)
        : dictionary_(dictionary), progress_(std::move(progress)) {}

    // A report slot's kind (or Report): reads the controller file and saves
    // the layout to path, titled after the file's name. False when the file
    // is refused or the layout cannot be saved, after the reason is shown.
    bool SavePulled(TransferKind kind, const std::string& controllerFile, const std::string& path,
                    std::string& reason) override;
    // A report slot's kind: the slot's controller file built in dataFolder
    // from the report file at documentPath; its name, or "" after telling
    // the user.
    std::string BuildUpload(TransferKind kind, const std::string& documentPath,
                            const std::string& dataFolder) override;

private:
    const Dictionary& dictionary_;
    ProgressFactory progress_;
};

}  // namespace ferrolyn
