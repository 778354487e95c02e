#pragma once
// The equation-set document: the lines of a ".tw4equ" file, or of an
// ".EQX" file of the previous generation, which is converted as it loads and
// is saved only under a new ".tw4equ" name. Pulled from and pushed to the
// controller as a whole through the file transfer.
#include <wx/docview.h>

#include <string>

#include "equations/EquationSet.h"

namespace ferrolyn {

class Dictionary;

class CEquationDoc : public wxDocument {
public:
    CEquationDoc();

    EquationSet& Set() { return set_; }
    const EquationSet& Set() const { return set_; }
    // The program's data dictionary, which the lines' references name.
    const Dictionary& Dict() const;

    // Refused while busy; a new set is modified, so closing it asks.
    bool OnNewDocument() override;
    // Refused while busy; a missing or unreadable file is reported once. An
    // ".EQX" file starts modified.
    bool OnOpenDocument(const wxString& path) override;
    // "Save changes to %s?"; Yes saves through the view's Save, which asks
    // an ".EQX" document for a new name.
    bool OnSaveModified() override;

    // Pull All and Push All through the program's file transfer.
    void OnReadAll();
    void OnDumpAll();

    // The document's file, or empty.
    std::string PathText() const;

protected:
    // The whole file is built beside the target and renamed over it.
    bool DoSaveDocument(const wxString& path) override;
    bool DoOpenDocument(const wxString&) override { return false; }

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpdateTransfer(wxUpdateUIEvent& event);

    EquationSet set_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CEquationDoc);
};

}  // namespace ferrolyn
