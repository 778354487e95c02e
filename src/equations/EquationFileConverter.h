#pragma once
// The file transfer's converter of equation sets: a pulled "equation.cfg"
// becomes an equation-set file at the chosen path, and a saved equation-set
// file is compiled into "equation.cfg" before a push.
#include <string>

#include "model/ControllerFileConverter.h"
#include "base/Progress.h"

namespace ferrolyn {

class Dictionary;

class EquationFileConverter : public ControllerFileConverter {
public:
    // progress: makes the windows of the reads and builds.
    EquationFileConverter(const Dictionary& dictionary, ProgressFactory progress)
        : dictionary_(dictionary), progress_(std::move(progress)) {}

    // The equation file's reader takes its fixed name in the folder of
    // controllerFile. False when it is refused or the set cannot be saved,
    // after the reason is shown.
    bool SavePulled(TransferKind kind, const std::string& controllerFile, const std::string& path,
                    std::string& reason) override;
    // Only what is saved is sent: the file at documentPath, not an open
    // window's edits.
    std::string BuildUpload(TransferKind kind, const std::string& documentPath,
                            const std::string& dataFolder) override;

private:
    const Dictionary& dictionary_;
    ProgressFactory progress_;
};

}  // namespace ferrolyn
