/*
 * Converts equation sets in both directions for the file transfer, and only for the equation-set
 * kind. SavePulled reads a pulled controller file from the folder it was staged in and saves the
 * set at the chosen path. BuildUpload loads the saved document and compiles it into the upload
 * folder. Any other kind gets false or an empty name.
 */
#include "equations/EquationFileConverter.h"

#include "equations/EquationFile.h"
#include "equations/EquationSet.h"
#include "base/Messages.h"

namespace ferrolyn {

namespace {

// Keeps the trailing slash, so "dir/equation.cfg" gives "dir/"; a bare name gives "./".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

bool EquationFileConverter::SavePulled(TransferKind kind, const std::string& controllerFile,
                                       const std::string& path, std::string& reason) {
    if (kind != TransferKind::EquationSet) return false;
    EquationSet set;
    // Only the folder is passed, because the reader opens its fixed file name there.
    if (!ReadControllerFile(FolderOf(controllerFile), dictionary_, set, progress_, &reason)) return false;
    return SaveEquationSetFile(path, set, &reason);
}

std::string EquationFileConverter::BuildUpload(TransferKind kind, const std::string& documentPath,
                                               const std::string& dataFolder) {
    if (kind != TransferKind::EquationSet) return {};
    EquationSet set;
    EquationLoadResult loaded = LoadEquationSetFile(documentPath, dictionary_, set);
    if (!loaded.ok) {
        // A load failure is shown here; WriteControllerFile reports its own failures.
        ShowPlainMessage(loaded.error);
        return {};
    }
    return WriteControllerFile(set, dictionary_, dataFolder, progress_);
}

}  // namespace ferrolyn
