#pragma once
// What the file transfer needs of the editors' documents, declared below both
// so that the editors implement it without depending on the transfer.
#include <string>

namespace ferrolyn {

// Conversion between a controller's report or equation file and the
// editors' documents; the report and equation-set editors provide it.
class ControllerFileConverter {
public:
    virtual ~ControllerFileConverter() = default;
    // Loads a pulled controller file into a new document of the kind (16 a
    // report of `slot`, 8 an equation set), saves it to `path` and closes it.
    // False when it could not (the document it made is closed).
    virtual bool SavePulled(int kind, int slot, const std::string& controllerFile, const std::string& path) = 0;
    // Builds the controller file of a document for an upload into
    // `dataFolder`; its remote name, "" when nothing is to be sent.
    virtual std::string BuildUpload(int kind, int slot, const std::string& documentPath,
                                    const std::string& dataFolder) = 0;
};

}  // namespace ferrolyn
