#include "frame/ui/CFerrolynDocManager.h"

#include <wx/filehistory.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include <vector>

#include "platform/ui/WxText.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "base/ui/SaveQuestion.h"
#include "resources/CommandIds.h"
#include "frame/ui/CFerrolynDocTemplate.h"

namespace ferrolyn {

// The framework handles these commands by the toolkit's stock ids (File New,
// Open, Save and the rest here, the stock Edit and Help commands in the
// windows): the program's ids are those ids.
static_assert(int(ID_FILE_OPEN) == int(wxID_OPEN) && int(ID_FILE_CLOSE) == int(wxID_CLOSE) && int(ID_FILE_NEW) == int(wxID_NEW));
static_assert(int(ID_FILE_SAVE) == int(wxID_SAVE) && int(ID_FILE_SAVE_AS) == int(wxID_SAVEAS) && int(ID_APP_EXIT) == int(wxID_EXIT));
static_assert(int(ID_EDIT_UNDO) == int(wxID_UNDO) && int(ID_HELP) == int(wxID_HELP) && int(ID_FILE_PRINT) == int(wxID_PRINT));
static_assert(int(ID_FILE_PRINT_SETUP) == int(wxID_PRINT_SETUP) && int(ID_FILE_PRINT_PREVIEW) == int(wxID_PREVIEW));
static_assert(int(ID_APP_ABOUT) == int(wxID_ABOUT) && int(ID_HELP_FINDER) == int(wxID_HELP_CONTENTS) && int(ID_DEFAULT_HELP) == int(wxID_HELP_INDEX));
static_assert(int(ID_CONTEXT_HELP) == int(wxID_HELP_CONTEXT) && int(ID_EDIT_CUT) == int(wxID_CUT) && int(ID_EDIT_COPY) == int(wxID_COPY));
static_assert(int(ID_EDIT_PASTE) == int(wxID_PASTE) && int(ID_EDIT_CLEAR) == int(wxID_CLEAR) && int(ID_EDIT_FIND) == int(wxID_FIND));
static_assert(int(ID_EDIT_SELECT_ALL) == int(wxID_SELECTALL));

CFerrolynDocManager::CFerrolynDocManager() : wxDocManager(0, true) {}

FrameCommandContext CFerrolynDocManager::Context() const {
    if (context_) return context_();
    FrameCommandContext c;
    c.busy = BusyFlag();
    return c;
}

wxView* CFerrolynDocManager::GetCurrentView() const {
    wxView* focused = wxDocManager::GetCurrentView();
    wxWindow* window = activeWindow_ ? activeWindow_() : nullptr;
    auto* frame = dynamic_cast<wxDocChildFrameAnyBase*>(window);
    if (!frame || window->IsBeingDeleted()) return focused;
    if (focused && focused->GetFrame() == window) return focused;
    return frame->GetView();
}

bool CFerrolynDocManager::TryBefore(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_UPDATE_UI) {
        if (auto state = FrameCommandState(event.GetId(), Context())) {
            auto& ui = static_cast<wxUpdateUIEvent&>(event);
            ui.Enable(state->enabled);
            if (state->checked) ui.Check(*state->checked);
            // Decided, so marked handled: the ribbon's button bars apply only
            // the updates someone handled, and a command greyed while busy
            // must come back when the busy state ends.
            return true;
        }
        // Save is enabled for every open document, saved or not: the file
        // may have been moved or deleted since, and only Save writes it
        // again (the framework greys it until the document is modified).
        if (event.GetId() == wxID_SAVE && !wxDocManager::TryBefore(event)) {
            static_cast<wxUpdateUIEvent&>(event).Enable(GetCurrentDocument() != nullptr);
            return true;
        }
    } else if (type == wxEVT_MENU) {
        auto state = FrameCommandState(event.GetId(), Context());
        // A greyed command does not run, whichever way it arrived
        // (accelerator, ribbon, a window's own menu).
        if (state && !state->enabled) return true;
    }
    return wxDocManager::TryBefore(event);
}

wxDocument* CFerrolynDocManager::CreateDocument(const wxString& path, long flags) {
    if (BusyFlag()) {
        if (!(flags & wxDOC_NEW)) ShowPlainMessage("Unable to open file at this time.");
        return nullptr;
    }
    return wxDocManager::CreateDocument(path, flags);
}

wxDocTemplate* CFerrolynDocManager::FindTemplateForPath(const wxString& path) {
    if (wxDocTemplate* matching = wxDocManager::FindTemplateForPath(path)) return matching;
    wxDocTemplateVector all = GetTemplatesVector();
    return all.empty() ? nullptr : SelectDocumentType(&all[0], static_cast<int>(all.size()));
}

wxDocTemplate* CFerrolynDocManager::SelectDocumentType(wxDocTemplate** templates, int noTemplates, bool) {
    for (int i = 0; i < noTemplates; ++i) {
        auto* t = dynamic_cast<CFerrolynDocTemplate*>(templates[i]);
        if (t && !t->NewFileName().empty()) return t;
    }
    return nullptr;
}

wxFileHistory* CFerrolynDocManager::OnCreateFileHistory() { return new wxFileHistory(4); }

void CFerrolynDocManager::AddFileToHistory(const wxString& file) {
    wxFileName name(file);
    name.MakeAbsolute();
    wxDocManager::AddFileToHistory(name.GetFullPath());
}

void AppendRecentFiles(const wxDocManager* manager, wxMenu& menu) {
    // The history's own items: it opens the file itself.
    if (manager && manager->GetFileHistory() && manager->GetHistoryFilesCount() > 0)
        manager->GetFileHistory()->AddFilesToMenu(&menu);
    else
        menu.Append(wxID_ANY, "(none)")->Enable(false);
}

wxString CFerrolynDocManager::MakeNewDocumentName() {
    // The document being created was added to the list before it asks for
    // its name, so the last one is it.
    const wxDocVector docs = GetDocumentsVector();
    if (!docs.empty()) {
        if (auto* t = dynamic_cast<CFerrolynDocTemplate*>(docs.back()->GetDocumentTemplate())) {
            const wxString name = t->NextNewDocumentName();
            if (!name.empty()) return name;
        }
    }
    return wxDocManager::MakeNewDocumentName();
}

namespace {

// The file chooser matches a pattern's letters exactly, so every letter
// stands for both its spellings: "*.TW4" lists "site.Tw4" too.
wxString AnyCasePatterns(const wxString& patterns) {
    wxArrayString seen;
    wxString out;
    for (const wxString& pattern : wxSplit(patterns, ';')) {
        wxString any;
        for (wxUniChar c : pattern) {
            const wxString lower = wxString(c).Lower(), upper = wxString(c).Upper();
            any += lower == upper ? lower : "[" + lower + upper + "]";
        }
        if (any.empty() || seen.Index(any) != wxNOT_FOUND) continue;
        seen.Add(any);
        out += (out.empty() ? "" : ";") + any;
    }
    return out;
}

}  // namespace

wxString CFerrolynDocManager::OpenFilter(wxDocTemplate** templates, int noTemplates) {
    wxString filter;
    for (int i = 0; i < noTemplates; ++i) {
        if (!templates[i]->IsVisible()) continue;
        filter += templates[i]->GetDescription() + "|" + AnyCasePatterns(templates[i]->GetFileFilter()) + "|";
    }
    // "*" and not "*.*": names without a dot are files too.
    return filter + "All Files (*.*)|*";
}

wxDocTemplate* CFerrolynDocManager::SelectDocumentPath(wxDocTemplate** templates, int noTemplates, wxString& path,
                                                       long, bool) {
    std::vector<wxDocTemplate*> offered;
    for (int i = 0; i < noTemplates; ++i)
        if (templates[i]->IsVisible()) offered.push_back(templates[i]);
    wxFileDialog dlg(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, "Open", GetLastDirectory(), wxString(),
                     OpenFilter(templates, noTemplates), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) {
        path.clear();
        return nullptr;
    }
    path = dlg.GetPath();
    SetLastDirectory(dlg.GetDirectory());
    // A name that matches no type goes by the filter the user chose.
    if (wxDocTemplate* t = wxDocManager::FindTemplateForPath(path)) return t;
    int index = dlg.GetFilterIndex();
    if (index >= 0 && static_cast<size_t>(index) < offered.size()) return offered[static_cast<size_t>(index)];
    // Any other file is offered to the configuration template, whose open
    // then checks it.
    return offered.empty() ? nullptr : offered.front();
}

void CFerrolynDocManager::LoadFileHistory(const Profile& profile) {
    wxFileHistory* history = GetFileHistory();
    if (!history) return;
    // Added oldest first so the newest ends up on top.
    for (int i = 4; i >= 1; --i) {
        auto path = profile.ReadString("Recent File List", "File" + std::to_string(i));
        if (path && !path->empty()) history->AddFileToHistory(ToWx(*path));
    }
}

void CFerrolynDocManager::SaveFileHistory(Profile& profile) {
    wxFileHistory* history = GetFileHistory();
    if (!history) return;
    for (size_t i = 0; i < 4; ++i) {
        std::string value = i < history->GetCount() ? ToUtf8(history->GetHistoryFile(i)) : std::string();
        profile.WriteString("Recent File List", "File" + std::to_string(i + 1), value);
    }
    profile.Flush();
}

bool CFerrolynDocManager::AskBeforeClosingAll() {
    SaveQuestionRound round;
    for (wxDocument* doc : GetDocumentsVector())
        if (doc->IsModified() && !doc->OnSaveModified()) return false;
    round.DropDeclinedChanges();
    return true;
}

}  // namespace ferrolyn
