/*
 * Holds one TranslationData, whose entries come from the template, from a .tw4lang file, or from
 * the template with an .LGX import laid over it. Reads and saves go through LoadTranslationFile
 * and SaveTranslationFile. ServicesFor gives them FileServices that carry the progress windows,
 * the template path, a status-text sink and an optional fail step. Name and CharacterSet get or
 * set single fields. The options command edits both through CTransOptions, or through
 * runOptionsDialog when that is set.
 */
#include "translations/ui/CTranslation.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "document/DocumentServices.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "base/StatusText.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "translations/LgxImport.h"
#include "translations/TranslationFile.h"
#include "translations/ui/CTransOptions.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CTranslation, wxDocument);

namespace {

// Progress windows are attached only when the document has an AppContext; status text goes to the
// pane the loader names.
FileServices ServicesFor(const wxDocument& document, const std::string& templatePath,
                         std::function<bool(const std::string&)> failStep) {
    FileServices services;
    if (AppContext* context = ContextOf(&document)) services.progress = context->ProgressWindows();
    services.templatePath = templatePath;
    services.setStatus = [](int pane, const std::string& text) { SetStatusText(text, pane); };
    services.failStep = std::move(failStep);
    return services;
}

}  // namespace

CTranslation::CTranslation() : CAuxDocument(DocumentKind::Translation) {
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDocOptions(); }, ID_DOC_OPTIONS);
    // The options command is disabled while the busy flag is set.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(!BusyFlag()); }, ID_DOC_OPTIONS);
}

std::string CTranslation::TemplatePath() const {
    // An empty templatePath_ means no template was set, so the default path is used.
    return templatePath_.empty() ? DefaultTemplatePath() : templatePath_;
}

const std::string& CTranslation::Name(const std::string* text) {
    if (text) data_.name = *text;
    return data_.name;
}

int CTranslation::CharacterSet(int index) {
    // A negative index, such as the default -1, only reads the current value.
    if (index >= 0) data_.characterSet = index;
    return data_.characterSet;
}

int CTranslation::MakeAllUpper() {
    ferrolyn::MakeAllUpper(data_);
    // The list shows the new letters at once, not only once the file is
    // opened again: what it shows is what a save writes.
    UpdateAllViews();
    // Always returns 1.
    return 1;
}

bool CTranslation::LoadTemplate() {
    TranslationData loaded;
    // The template load passes an empty fail step; failStep_ goes only with the document's own
    // file.
    const TranslationLoad result = LoadTranslationFile(loaded, TemplatePath(), ServicesFor(*this, TemplatePath(), {}));
    if (!result.loaded) return false;
    // Only the entries are taken, so data_'s name and character set are kept.
    data_.entries = std::move(loaded.entries);
    return true;
}

bool CTranslation::MakeNew() {
    // The template is read, never adopted as this document's file.
    if (!LoadTemplate()) return false;
    // The new document counts as modified even though no file backs it yet.
    Modify(true);
    return true;
}

bool CTranslation::ImportLgxFile(const std::string& path) {
    // Refuses without a message while busy.
    if (BusyFlag()) return false;
    wxBusyCursor wait;
    std::string error;
    if (!ImportLgx(path, data_, error)) {
        ShowPlainMessage(error);
        return false;
    }
    SetStatusText("Translation Ready", 0);
    return true;
}

bool CTranslation::ReadFile(const std::string& path, bool& converted) {
    if (IsLegacyPath(Type(), path)) {
        // The template supplies the prompts first, and the LGX translations are then laid over
        // them. converted tells the caller that the file came from the older format.
        if (!LoadTemplate() || !ImportLgxFile(path)) return false;
        converted = true;
        return true;
    }
    TranslationData loaded;
    const TranslationLoad result = LoadTranslationFile(loaded, path, ServicesFor(*this, TemplatePath(), failStep_));
    if (!result.migratedPath.empty()) {
        // The migrated file opens as a document of its own once the
        // framework has discarded this one.
        OpenDocumentLater(result.migratedPath);
    }
    // When a migration happened but loading failed, this returns false, yet the migrated file is
    // still opened later.
    if (!result.loaded) return false;
    data_.entries = std::move(loaded.entries);
    return true;
}

bool CTranslation::WriteFile(const std::string& path) {
    return SaveTranslationFile(data_, path, ServicesFor(*this, TemplatePath(), failStep_));
}

void CTranslation::OnDocOptions() {
    if (BusyFlag()) return;
    CTransOptions dlg(nullptr, data_.name, data_.characterSet);
    const int answer = runOptionsDialog ? runOptionsDialog(dlg) : dlg.ShowModal();
    // Cancel leaves the name, the character set and the modified flag untouched.
    if (answer != wxID_OK) return;
    data_.name = dlg.TranslationName();
    if (dlg.CharacterSetIndex() != data_.characterSet) data_.characterSet = dlg.CharacterSetIndex();
    // Marks the document modified even when neither value changed.
    Modify(true);
}

}  // namespace ferrolyn
