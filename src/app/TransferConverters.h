#pragma once
// The conversions between the controller's report and equation files and the
// editors' files, for the file transfer: reports (kinds 16 and 3-7) by the
// report converter, equation sets (kind 8) through the equation file's
// controller form. One place, since neither editor knows the other.
#include <memory>

#include "shell/Progress.h"
#include "transfer/TransferContext.h"

namespace ferrolyn {

class ProgramData;

// data: whose dictionary the files are read with (not owned; its
// dictionaries are built after the converter is made). progress: makes
// the progress windows of the conversions.
std::unique_ptr<ControllerFileConverter> MakeTransferConverters(const ProgramData& data, ProgressFactory progress);

}  // namespace ferrolyn
