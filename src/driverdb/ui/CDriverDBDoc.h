#pragma once
// The driver database document: the cards of a ".tw4ddb" file, or of an
// imported ".3DB" file, which is saved only under a new ".tw4ddb" name.
// Pulled from and pushed to the controller as a whole.
#include <functional>
#include <string>
#include <vector>

#include "document/ui/CAuxDocument.h"
#include "driverdb/CardRecord.h"

namespace ferrolyn {

class CDriverDBDoc : public CAuxDocument {
public:
    CDriverDBDoc();

    std::vector<CardRecord>& Cards() { return cards_; }
    const std::vector<CardRecord>& Cards() const { return cards_; }
    size_t GetCardCount() const { return cards_.size(); }

    // Reads a ".3DB" file into the cards; true on success.
    bool ImportCsv(const std::string& path);

    // The template the document starts from (the data folder's by default).
    void SetTemplatePath(const std::string& path) { templatePath_ = path; }
    // Tests only: the step of a save that fails (see DocumentServices).
    void SetFailStep(std::function<bool(const std::string&)> failStep) { failStep_ = std::move(failStep); }

protected:
    // The template's cards (none), modified, without a file name, so the
    // first save asks for one.
    bool MakeNew() override;
    // A ".3DB" file is imported into the template's cards; a database is
    // read as it is.
    bool ReadFile(const std::string& path, bool& converted) override;
    bool WriteFile(const std::string& path) override;

private:
    bool LoadTemplate();
    std::string TemplatePath() const;

    std::vector<CardRecord> cards_;
    std::string templatePath_;
    std::function<bool(const std::string&)> failStep_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CDriverDBDoc);
};

}  // namespace ferrolyn
