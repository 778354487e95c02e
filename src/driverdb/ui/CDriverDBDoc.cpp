/*
 * Connects the driver database document to the file layer, with cards_ as the one store every path
 * fills and saves. A new document, and a ".3DB" import too, starts from the template's cards
 * through LoadTemplate. A database file is read through LoadDriverDb with load notes. A save hands
 * cards_ to SaveDriverDb along with the template path, the status bar and the test failure step.
 */
#include "driverdb/ui/CDriverDBDoc.h"

#include "driverdb/DriverDbFile.h"
#include "model/LoadNotes.h"
#include "base/Messages.h"
#include "base/StatusText.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CDriverDBDoc, wxDocument);

CDriverDBDoc::CDriverDBDoc() : CAuxDocument(DocumentKind::DriverDatabase) {}

// An empty templatePath_ means none was set, so the path settled at start-up is used.
std::string CDriverDBDoc::TemplatePath() const { return templatePath_.empty() ? DriverDbTemplatePath() : templatePath_; }

bool CDriverDBDoc::LoadTemplate() {
    std::string error;
    // LoadDriverDb leaves cards untouched on failure, so clearing first means a failed template
    // load ends with no cards.
    cards_.clear();
    if (!LoadDriverDb(TemplatePath(), cards_, error)) {
        ShowMessage(error);
        return false;
    }
    return true;
}

bool CDriverDBDoc::MakeNew() {
    // The template is read, never adopted as this document's file.
    if (!LoadTemplate()) return false;
    SetStatusText(Type().readyText, 0);
    Modify(true);
    return true;
}

bool CDriverDBDoc::ImportCsv(const std::string& path) {
    std::string error;
    // Import3dbFile appends, so imported cards follow whatever cards_ already holds.
    if (!Import3dbFile(path, cards_, error)) {
        ShowMessage(error);
        return false;
    }
    return true;
}

bool CDriverDBDoc::ReadFile(const std::string& path, bool& converted) {
    if (IsLegacyPath(Type(), path)) {
        // The template is loaded first so the imported cards land after its cards; converted is
        // set only on this path.
        if (!LoadTemplate() || !ImportCsv(path)) return false;
        converted = true;
        return true;
    }
    std::vector<CardRecord> cards;
    std::string error;
    LoadNotes notes;
    // Loading into a local vector leaves cards_ as it was when the file is refused.
    if (!LoadDriverDb(path, cards, error, &notes)) {
        ShowMessage(error);
        return false;
    }
    // Notes become a message only when there are some and PrintWhenSilent returns false.
    if (!notes.Empty() && !notes.PrintWhenSilent(path)) ShowMessage(notes.Message(path));
    cards_ = std::move(cards);
    return true;
}

bool CDriverDBDoc::WriteFile(const std::string& path) {
    FileServices services;
    services.templatePath = TemplatePath();
    services.setStatus = [](int pane, const std::string& text) { SetStatusText(text, pane); };
    services.failStep = failStep_;
    return SaveDriverDb(cards_, path, services);
}

}  // namespace ferrolyn
