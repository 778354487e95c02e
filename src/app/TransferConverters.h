#pragma once
// The conversions between the controller's files and the editors' files, for
// the file transfer: each kind goes to the converter registered for its
// document type (app/DocumentTemplates), since the transfer knows no editor.
#include <memory>

#include "base/Progress.h"
#include "transfer/TransferContext.h"

namespace ferrolyn {

class ProgramData;

// data: whose dictionary the files are read with (not owned; its
// dictionaries are built after the converter is made). progress: makes
// the progress windows of the conversions.
std::unique_ptr<ControllerFileConverter> MakeTransferConverters(const ProgramData& data, ProgressFactory progress);

}  // namespace ferrolyn
