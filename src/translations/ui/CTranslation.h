#pragma once
// The translation document: the controller's display prompts of a
// ".tw4lang" file, or of the template with an imported ".LGX" file's
// translations, which is saved only under a new ".tw4lang" name. Pulled
// from and pushed to the controller as a whole.
#include <functional>
#include <string>
#include <vector>

#include "document/ui/CAuxDocument.h"
#include "translations/TranslationData.h"

namespace ferrolyn {

class CTransOptions;

class CTranslation : public CAuxDocument {
public:
    CTranslation();

    TranslationData& Data() { return data_; }
    const TranslationData& Data() const { return data_; }
    std::vector<TranslationEntry>& Entries() { return data_.entries; }
    size_t GetEntryCount() const { return data_.entries.size(); }

    // Takes text as the name when given; returns the name.
    const std::string& Name(const std::string* text = nullptr);
    // Takes index as the character set when it is 0 or more; returns it.
    int CharacterSet(int index = -1);
    // Upper-cases every English text and translation; the modified flag
    // stays as it is.
    int MakeAllUpper();

    // Gives the entries the translations of a ".LGX" file; true on success.
    bool ImportLgxFile(const std::string& path);

    // The options command: the translation's name and character set.
    void OnDocOptions();

    // The template the document starts from (the data folder's by default).
    void SetTemplatePath(const std::string& path) { templatePath_ = path; }
    // Tests only: the step of a save that fails (see DocumentServices).
    void SetFailStep(std::function<bool(const std::string&)> failStep) { failStep_ = std::move(failStep); }
    // Tests answer the options dialog here instead of running it.
    std::function<int(CTransOptions&)> runOptionsDialog;

    std::string TemplatePath() const;

protected:
    // The template's prompts, modified, without a file name.
    bool MakeNew() override;
    // A ".lgx" file is imported into the template's prompts; a ".tw4lang"
    // file is read as it is, or migrated and opened anew when it is of an
    // older layout.
    bool ReadFile(const std::string& path, bool& converted) override;
    bool WriteFile(const std::string& path) override;

private:
    bool LoadTemplate();

    TranslationData data_;
    std::string templatePath_;
    std::function<bool(const std::string&)> failStep_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTranslation);
};

}  // namespace ferrolyn
