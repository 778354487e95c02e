#pragma once
// What the auxiliary documents (report, equation set, translation, driver
// database) share: their type's description, reading a file of either
// format (a previous generation's file is converted and saved only under a
// new name), saving, the closing question, New, and pulling and pushing the
// document as a whole through a configuration document's link. A document
// type keeps only what is its own: its data and how it reads and writes it.
#include <wx/docview.h>

#include <functional>
#include <string>

#include "document/AuxTransfer.h"
#include "model/DocumentTypes.h"
#include "document/ExternalChangeCheck.h"

namespace ferrolyn {

class CAuxDocument : public wxDocument {
public:
    explicit CAuxDocument(DocumentKind kind);

    const DocumentType& Type() const { return type_; }
    // The document's file, or empty while it has none.
    std::string PathText() const;
    // Read from a previous generation's file and not saved under a name of
    // its own since: Save asks for a new name.
    bool IsConverted() const { return converted_; }

    // Refused while busy; the type's own MakeNew.
    bool OnNewDocument() override;
    // Refused while busy; a missing file is reported once. A converted file
    // opens modified.
    bool OnOpenDocument(const wxString& path) override;
    // "Save changes to %s?" (the file's name, or the title of a document that
    // has none). Yes saves through this document's own view, whichever view
    // is active, so that a converted file is asked for a new name. True when
    // the close may go on: saved, or No.
    bool OnSaveModified() override;

    // Pull All and Push All through the program's transfer runner: the
    // configuration document whose link the transfer borrows is chosen and
    // brought online first. Only what is saved is pushed.
    void OnReadAll();
    void OnDumpAll();

protected:
    // A new document of the type (the template's data); false when it
    // cannot be made (the type has said why).
    virtual bool MakeNew() = 0;
    // Reads the file into the document; converted: the file was of the
    // previous generation (the document then opens modified). False when it
    // could not be read (the type has said why).
    virtual bool ReadFile(const std::string& path, bool& converted) = 0;
    // Writes the whole document to path; false when it could not (said why),
    // and the file at path is then as it was.
    virtual bool WriteFile(const std::string& path) = 0;
    // The transfer kind of a pull or push; false when the user cancelled the
    // choice (a report asks for its slot).
    virtual bool ChooseTransferKind(bool /*push*/, TransferKind& /*kind*/) { return true; }

    bool DoSaveDocument(const wxString& path) override;
    bool DoOpenDocument(const wxString&) override { return false; }

private:
    void Transfer(bool push);

    const DocumentType& type_;
    bool converted_ = false;
    // The file as this document last read or wrote it: a file another
    // program changed since is overwritten only when the user says so.
    ExternalChangeCheck onDisk_;
};

// The configuration documents' link as an auxiliary transfer sees it now:
// the busy state, the main frame's choice of a configuration document, and
// the runner of the document's application context.
AuxTransfer MakeAuxTransfer(const wxDocument* document);
// Pull and push are offered while the program is not busy and some
// configuration document is online over the network.
bool AuxTransferCommandEnabled(const wxDocument* document);

}  // namespace ferrolyn
