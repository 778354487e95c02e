#pragma once
// The driver database document: the cards of a ".tw4ddb" file, or of an
// imported ".3DB" file, which is saved only under a new ".tw4ddb" name.
// Pulled from and pushed to the controller as a whole.
#include <wx/docview.h>

#include <string>
#include <vector>

#include "document/AuxTransfer.h"
#include "driverdb/CardRecord.h"

namespace ferrolyn {

class CDriverDBDoc : public wxDocument {
public:
    CDriverDBDoc();

    std::vector<CardRecord>& Cards() { return cards_; }
    const std::vector<CardRecord>& Cards() const { return cards_; }
    size_t GetCardCount() const { return cards_.size(); }

    // The template's cards (none), modified, without a file name, so the
    // first save asks for one.
    bool OnNewDocument() override;
    // A ".3DB" file is imported and the document is then modified; a
    // database is read as it is.
    bool OnOpenDocument(const wxString& path) override;
    // "Save changes to %s?"; Yes saves through the view's Save, which asks
    // a ".3DB" document for a new name.
    bool OnSaveModified() override;

    // Reads a ".3DB" file into the cards; true on success.
    bool ImportCsv(const std::string& path);

    // Pull All and Push All, through the program's transfer runner.
    void OnReadAll();
    void OnDumpAll();
    // The template the document starts from (the data folder's by default).
    void SetTemplatePath(const std::string& path) { templatePath_ = path; }
    // Tests only: the step of a save that fails (see DocumentServices).
    void SetFailStep(std::function<bool(const std::string&)> failStep) { failStep_ = std::move(failStep); }

    std::string PathText() const;

protected:
    bool DoSaveDocument(const wxString& path) override;
    bool DoOpenDocument(const wxString&) override { return false; }

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpdateTransfer(wxUpdateUIEvent& event);
    bool LoadTemplate();

    std::vector<CardRecord> cards_;
    std::string templatePath_;
    std::function<bool(const std::string&)> failStep_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CDriverDBDoc);
};

}  // namespace ferrolyn
