#pragma once
// The translation document: the controller's display prompts of a
// ".tw4lang" file, or of the template with an imported ".LGX" file's
// translations, which is saved only under a new ".tw4lang" name. Pulled
// from and pushed to the controller as a whole.
#include <wx/docview.h>

#include <functional>
#include <string>
#include <vector>

#include "document/AuxTransfer.h"
#include "translations/TranslationData.h"

namespace ferrolyn {

class CTransOptions;

class CTranslation : public wxDocument {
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

    // The template's prompts, modified, without a file name.
    bool OnNewDocument() override;
    // A ".lgx" file is imported into the template's prompts and the
    // document is then modified; a ".tw4lang" file is read as it is, or
    // migrated and opened anew when it is of an older layout.
    bool OnOpenDocument(const wxString& path) override;
    // "Save changes to %s?"; Yes saves this document through its own view.
    bool OnSaveModified() override;

    // Gives the entries the translations of a ".LGX" file; true on success.
    bool ImportLgxFile(const std::string& path);

    // The commands; pull and push go through the program's transfer runner.
    void OnDocOptions();
    void OnReadAll();
    void OnDumpAll();

    // The template the document starts from (the data folder's by default).
    void SetTemplatePath(const std::string& path) { templatePath_ = path; }
    // Tests only: the step of a save that fails (see DocumentServices).
    void SetFailStep(std::function<bool(const std::string&)> failStep) { failStep_ = std::move(failStep); }
    // Tests answer the options dialog here instead of running it.
    std::function<int(CTransOptions&)> runOptionsDialog;

    std::string PathText() const;
    std::string TemplatePath() const;

protected:
    bool DoSaveDocument(const wxString& path) override;
    bool DoOpenDocument(const wxString&) override { return false; }

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpdateTransfer(wxUpdateUIEvent& event);
    bool LoadTemplate();

    TranslationData data_;
    std::string templatePath_;
    std::function<bool(const std::string&)> failStep_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTranslation);
};

}  // namespace ferrolyn
