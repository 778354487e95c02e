/*
 * A ControllerFileConverter that dispatches by transfer kind. Each call looks up the kind's
 * document type, makes a fresh converter through ConverterOf when that type has controllerFormat
 * set, and forwards the call to it. A kind with no such converter makes SavePulled return false
 * and BuildUpload return an empty string.
 */
#include "app/TransferConverters.h"

#include "app/DocumentTemplates.h"
#include "frame/ProgramData.h"
#include "model/DocumentTypes.h"

namespace ferrolyn {

namespace {

// Hands each conversion to the converter of the kind's document type.
class TransferConverters : public ControllerFileConverter {
public:
    TransferConverters(const ProgramData& data, ProgressFactory progress)
        : data_(data), progress_(std::move(progress)) {}

    bool SavePulled(TransferKind kind, const std::string& controllerFile, const std::string& path,
                    std::string& reason) override {
        std::unique_ptr<ControllerFileConverter> converter = ConverterFor(kind);
        // When no converter exists, reason is left as the caller passed it.
        return converter && converter->SavePulled(kind, controllerFile, path, reason);
    }

    std::string BuildUpload(TransferKind kind, const std::string& documentPath,
                            const std::string& dataFolder) override {
        std::unique_ptr<ControllerFileConverter> converter = ConverterFor(kind);
        return converter ? converter->BuildUpload(kind, documentPath, dataFolder) : std::string();
    }

private:
    // Made for each conversion: the dictionaries are built after this object.
    std::unique_ptr<ControllerFileConverter> ConverterFor(TransferKind kind) const {
        const DocumentType* type = DocumentTypeOfTransfer(kind);
        // A kind with no document type, or a type without controllerFormat, yields no maker.
        const ConverterMaker make = type && type->controllerFormat ? ConverterOf(type->kind) : nullptr;
        return make ? make(data_.GetDictionary(), progress_) : nullptr;
    }

    // This is a reference that is not owned; the ProgramData must outlive the converter.
    const ProgramData& data_;
    ProgressFactory progress_;
};

}  // namespace

std::unique_ptr<ControllerFileConverter> MakeTransferConverters(const ProgramData& data, ProgressFactory progress) {
    return std::make_unique<TransferConverters>(data, std::move(progress));
}

}  // namespace ferrolyn
