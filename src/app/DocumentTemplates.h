#pragma once
// The program's document templates, registered with the document manager in
// their fixed order, and File New's list. Lives here, above every
// subsystem, because it names their document and view classes and the
// converters of the types the controller holds in a format of its own.
#include <wx/docview.h>

#include <memory>

#include "model/ControllerFileConverter.h"
#include "model/DocumentTypes.h"
#include "base/Progress.h"

namespace ferrolyn {

class CMainFrame;
class Dictionary;

void RegisterDocumentTemplates(CMainFrame& frame, wxDocManager& manager);

// Makes the converter of a document type whose description has
// controllerFormat set; null for every other type.
using ConverterMaker = std::unique_ptr<ControllerFileConverter> (*)(const Dictionary& dictionary,
                                                                    ProgressFactory progress);
ConverterMaker ConverterOf(DocumentKind kind);

}  // namespace ferrolyn
