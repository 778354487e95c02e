#pragma once
// What the file transfer needs of the editors' documents, declared below both
// so that the editors implement it without depending on the transfer.
#include <string>

#include "model/TransferKind.h"

namespace ferrolyn {

// Conversion between a controller's file and an editor's document, for a
// document type whose description says the controller holds it in a format
// of its own (model/DocumentTypes); the program registers one per such type.
class ControllerFileConverter {
public:
    virtual ~ControllerFileConverter() = default;
    // Loads a pulled controller file of `kind` (a report slot's or the
    // type's own) into a new document, saves it to `path` and closes it.
    // False when it could not (the document it made is closed), with why in
    // `reason` when it can say (naming neither file: the caller names the
    // user's).
    virtual bool SavePulled(TransferKind kind, const std::string& controllerFile, const std::string& path,
                            std::string& reason) = 0;
    // Builds the controller file of `kind` from the saved document at
    // `documentPath` into `dataFolder`; its remote name, "" when nothing is
    // to be sent.
    virtual std::string BuildUpload(TransferKind kind, const std::string& documentPath,
                                    const std::string& dataFolder) = 0;
};

}  // namespace ferrolyn
