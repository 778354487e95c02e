#include "app/TransferConverters.h"

#include "equations/EquationFile.h"
#include "equations/EquationSet.h"
#include "model/TransferKind.h"
#include "reports/ReportFileConverter.h"
#include "shell/Messages.h"
#include "shell/ProgramData.h"

namespace ferrolyn {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

class TransferConverters : public ControllerFileConverter {
public:
    TransferConverters(const ProgramData& data, ProgressFactory progress)
        : data_(data), progress_(std::move(progress)) {}

    bool SavePulled(int kind, int slot, const std::string& controllerFile, const std::string& path) override {
        if (kind != int(TransferKind::EquationSet))
            return ReportFileConverter(data_.GetDictionary(), progress_)
                .SavePulled(kind, slot, controllerFile, path);
        // The equation file's reader takes the fixed name in its folder.
        EquationSet set;
        if (!ReadControllerFile(FolderOf(controllerFile), data_.GetDictionary(), set, progress_)) return false;
        std::string error;
        if (!SaveEquationSetFile(path, set, &error)) {
            ShowPlainMessage(error);
            return false;
        }
        return true;
    }

    std::string BuildUpload(int kind, int slot, const std::string& documentPath,
                            const std::string& dataFolder) override {
        if (kind != int(TransferKind::EquationSet))
            return ReportFileConverter(data_.GetDictionary(), progress_)
                .BuildUpload(kind, slot, documentPath, dataFolder);
        // Only what is saved is sent: the file, not an open window's edits.
        EquationSet set;
        EquationLoadResult loaded = LoadEquationSetFile(documentPath, data_.GetDictionary(), set);
        if (!loaded.ok) {
            ShowPlainMessage(loaded.error);
            return {};
        }
        return WriteControllerFile(set, data_.GetDictionary(), dataFolder, progress_);
    }

private:
    const ProgramData& data_;
    ProgressFactory progress_;
};

}  // namespace

std::unique_ptr<ControllerFileConverter> MakeTransferConverters(const ProgramData& data, ProgressFactory progress) {
    return std::make_unique<TransferConverters>(data, std::move(progress));
}

}  // namespace ferrolyn
