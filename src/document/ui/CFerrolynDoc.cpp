#include "document/ui/CFerrolynDoc.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "document/ConfigOpen.h"
#include "document/ConfigSave.h"
#include "document/DocumentCommandState.h"
#include "document/DocumentTransferHost.h"
#include "link/TarnProtocol.h"
#include "model/DocumentTypes.h"
#include "model/TransferKind.h"
#include "platform/FileIdentity.h"
#include "platform/TempFile.h"
#include "platform/ui/WxText.h"
#include "resources/CommandIds.h"
#include "base/BusyCounter.h"
#include "base/Messages.h"
#include "frame/ui/CFerrolynApp.h"
#include "frame/ui/CFerrolynDocTemplate.h"
#include "frame/ui/CMainFrame.h"
#include "base/ui/ModalWindowGuard.h"
#include "base/ui/SaveQuestion.h"

namespace ferrolyn {

wxIMPLEMENT_DYNAMIC_CLASS(CFerrolynDoc, CConfigDocBase);

namespace {

ITransferRunner* RunnerOf(const wxDocument* doc) {
    AppContext* context = ContextOf(doc);
    return context ? context->TransferRunner() : nullptr;
}

// The document's commands: each with the rule that enables it and what
// carries it out. Push and Pull Selected are the tree's to carry out: it
// binds them to this document when it is made, and asks IsCommandEnabled.
struct DocumentCommand {
    int id;
    DocumentRule rule;
    void (*run)(CFerrolynDoc& doc);
};

const DocumentCommand kCommands[] = {
    {ID_RETRY_COMM, DocumentRule::LinkIdle, [](CFerrolynDoc& d) { d.OnRetryComm(); }},
    {ID_DOC_OPTIONS, DocumentRule::LinkIdle, [](CFerrolynDoc& d) { d.OnDocOptions(); }},
    {ID_OFFLINE, DocumentRule::LinkDroppable, [](CFerrolynDoc& d) { d.OnOffline(); }},
    {ID_READALL, DocumentRule::Connected, [](CFerrolynDoc& d) { d.OnReadAll(); }},
    {ID_DUMPALL, DocumentRule::Programmable, [](CFerrolynDoc& d) { d.OnDumpAll(); }},
    {ID_READSELECTED, DocumentRule::ConnectedSelection, nullptr},
    {ID_DUMPSELECTED, DocumentRule::ConnectedSelection, nullptr},
    {ID_EMULATOR, DocumentRule::Connected, [](CFerrolynDoc& d) { d.OnEmulator(); }},
    {ID_RETRIEVE_TOTS, DocumentRule::Connected, [](CFerrolynDoc& d) { d.OnRetrieveTots(); }},
    {ID_DOWNLOADFILE, DocumentRule::FileServer, [](CFerrolynDoc& d) { d.OnDownloadFile(); }},
    {ID_UPLOADFILE, DocumentRule::FileServer, [](CFerrolynDoc& d) { d.OnUploadFile(); }},
};

}  // namespace

std::optional<bool> CFerrolynDoc::CommandState(int id, const DocumentCommandContext& context) {
    for (const DocumentCommand& command : kCommands)
        if (command.id == id) return DocumentRuleAllows(command.rule, context);
    return std::nullopt;
}

CFerrolynDoc::CFerrolynDoc() {
    for (const DocumentCommand& command : kCommands) {
        if (!command.run) continue;
        Bind(wxEVT_MENU, [this, run = command.run](wxCommandEvent&) { run(*this); }, command.id);
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(IsCommandEnabled(e.GetId(), false)); },
             command.id);
    }
}

CFerrolynDoc::~CFerrolynDoc() { Disconnect(); }

bool CFerrolynDoc::OnCreate(const wxString& path, long flags) {
    // The template is known from here on: the link takes the program's
    // clock and the serial ports that every document of the run shares.
    AppContext* context = ContextOf(this);
    if (context) {
        clock_.Follow(context->GetClock());
        Data().SetPortTable(&context->Data().Ports());
    }
    auto host = std::make_unique<DocumentTransferHost>(
        session_.Link(), context ? &context->Data().GetDictionary() : nullptr, ErrorLogKey());
    host->title = [this] { return ToUtf8(GetUserReadableName()); };
    host->updateAllViews = [this] { UpdateAllViews(); };
    host->confirmWrites = [context] { return context && context->Options().confirmWrites; };
    if (context) host->createProgress = context->ProgressWindows();
    host->askYesNo = [](const std::string& text) {
        // The framework's box: shown in silent mode too.
        return wxMessageBox(ToWx(text), wxTheApp->GetAppDisplayName(), wxYES_NO | wxICON_QUESTION,
                            OpeningWindow()) == wxYES
                   ? IDYES
                   : IDNO;
    };
    session_.SetTransferHost(std::move(host));
    return CConfigDocBase::OnCreate(path, flags);
}

DocumentServices CFerrolynDoc::Services() {
    DocumentServices services;
    services.templatePath = DefaultTemplatePath();
    if (AppContext* context = ContextOf(this)) {
        services.dictionary = &context->Data().GetDictionary();
        services.autoConnect = context->Options().autoConnect;
        services.progress = context->ProgressWindows();
        services.setStatus = [this](int pane, const std::string& text) {
            if (CMainFrame* f = FrameOf(this)) f->SetStatusText(text, pane);
        };
    }
    services.connect = [this](ConfigDocument&) { Connect(false, true); };
    services.errorLogKey = ErrorLogKey();
    return services;
}


int CFerrolynDoc::PullAll() { return ferrolyn::PullAll(GetTransferHost()); }

int CFerrolynDoc::PushAll() { return ferrolyn::PushAll(GetTransferHost()); }

bool CFerrolynDoc::OnReadAll() {
    const DocumentLink::Use use(session_.Link());
    return ferrolyn::OnReadAll(GetTransferHost());
}

bool CFerrolynDoc::OnDumpAll() {
    const DocumentLink::Use use(session_.Link());
    return ferrolyn::OnDumpAll(GetTransferHost());
}

std::string CFerrolynDoc::PathText() const { return ToUtf8(GetFilename()); }

bool CFerrolynDoc::OnNewDocument() {
    if (BusyFlag()) return false;
    if (!wxDocument::OnNewDocument()) return false;
    // The template is read, never adopted as this document's file.
    if (!NewConfigDocument(Data(), Services())) return false;
    Modify(true);
    UpdateAllViews();
    return true;
}

bool CFerrolynDoc::OnOpenDocument(const wxString& path) {
    // Taken before the read: a write while it reads counts as a change.
    const std::optional<FileIdentity> identity = FileIdentityOf(ToUtf8(path));
    OpenResult result = OpenConfigFile(Data(), ToUtf8(path), Services());
    if (!result.migratedPath.empty()) {
        // The converted copy opens as a document of its own once this open
        // has finished and the framework has discarded this one.
        OpenDocumentLater(result.migratedPath);
    }
    if (!result.loaded) return false;
    SetFilename(path, true);
    if (result.imported) {
        // An imported file is not a document file yet: its first save asks
        // for a ".TW4" name.
        SetTitle(ToWx(result.title));
        SetDocumentSaved(false);
        Modify(true);
    } else {
        SetDocumentSaved(true);
        Modify(false);
        onDisk_.Remember(ToUtf8(path), identity);
    }
    UpdateAllViews();
    return true;
}

bool CFerrolynDoc::OnSaveDocument(const wxString& path) {
    if (!onDisk_.MayOverwrite(ToUtf8(path))) return false;
    wxBusyCursor wait;
    if (!SaveConfigFile(Data(), ToUtf8(path), Services())) return false;
    onDisk_.Remember(ToUtf8(path));
    SetFilename(path, true);
    SetDocumentSaved(true);
    Modify(false);
    return true;
}

bool CFerrolynDoc::SaveAs() {
    if (BusyFlag()) return false;
    // The configuration's own format, whichever template opened the file: an
    // imported older file is never written over, and its first save names a
    // ".TW4" file.
    const DocumentType& type = DocumentTypeOf(DocumentKind::Configuration);
    const std::string path = PathText();
    // A new document has no path; an imported one has its old file's.
    const std::string proposed = CurrentFormatPath(type, !path.empty() ? path : ToUtf8(GetUserReadableName()));
    wxString chosen;
    if (chooseSavePath) {
        chosen = chooseSavePath(ToWx(proposed));
    } else {
        wxFileName name(ToWx(proposed));
        wxWindow* parent = GetFirstView() ? GetFirstView()->GetFrame() : nullptr;
        wxFileDialog dlg(parent, "Save As", name.GetPath(), name.GetFullName(), ToWx(SaveFilter(type)),
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dlg.ShowModal() == wxID_OK) chosen = dlg.GetPath();
    }
    if (chosen.empty()) return false;
    const wxString target = ToWx(CurrentFormatPath(type, ToUtf8(chosen)));
    if (!OnSaveDocument(target)) return false;
    SetTitle(wxFileName(target).GetFullName());
    SetFilename(target, true);
    // From now on a document of the current format, offered to the commands
    // that borrow a configuration's link.
    if (CMainFrame* frame = FrameOf(this))
        if (wxDocTemplate* current = frame->GetTemplate(type.templateId)) SetDocumentTemplate(current);
    if (wxDocManager* manager = GetDocumentManager()) manager->AddFileToHistory(target);
    return true;
}

bool CFerrolynDoc::Save() {
    if (BusyFlag()) return false;
    const std::string path = PathText();
    if (GetDocumentSaved() && !path.empty() && !IsRegularFile(path)) return SaveAs();
    return wxDocument::Save();
}

bool CFerrolynDoc::Close() {
    // A connect or a logout waiting on the controller lets the windows run
    // but shows no progress window: the document it works on must outlive it.
    if (BusyFlag() || session_.Link().InUse()) return false;
    return wxDocument::Close();
}

bool CFerrolynDoc::OnCloseDocument() {
    if (BusyFlag() || session_.Link().InUse()) return false;
    return wxDocument::OnCloseDocument();
}

bool CFerrolynDoc::OnSaveModified() {
    if (!IsModified()) return true;
    const std::string path = PathText();
    return SaveBeforeClosing(*this, path, [this, &path] {
        // A converted older file is saved only under a name of its own.
        if (IsLegacyPath(DocumentTypeOf(DocumentKind::Configuration), path)) return SaveAs();
        // A save that failed or was cancelled keeps the document open.
        return Save();
    });
}

int CFerrolynDoc::Connect(bool quickMode, bool onlineCheck) {
    wxBusyCursor wait;
    return session_.Link().Connect(quickMode, onlineCheck);
}

void CFerrolynDoc::Disconnect() { session_.Link().Disconnect(); }

void CFerrolynDoc::OnEmulator() {
    CMainFrame* frame = FrameOf(this);
    wxDocTemplate* t = frame ? frame->GetTemplate(IDR_EMULATOR) : nullptr;
    if (!t) return;
    for (wxView* view : GetViewsVector()) {
        if (!view->IsKindOf(t->GetViewClassInfo())) continue;
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame())) child->Activate();
        return;
    }
    // The first update of a new view runs its initial update.
    if (wxView* view = t->CreateView(this, 0)) view->OnUpdate(nullptr, nullptr);
}

bool CFerrolynDoc::IsCommandEnabled(int id, bool selection) {
    return CommandState(id, CommandContextOf(session_, BusyFlag(), selection)).value_or(false);
}

void CFerrolynDoc::OnRetrieveTots() {
    if (!EnsureOnline(false)) return;
    CMainFrame* frame = FrameOf(this);
    if (!frame) return;
    auto* chosen = dynamic_cast<CFerrolynDoc*>(frame->SelectConfigDocument(false, false));
    if (!chosen) return;
    if (wxView* open = chosen->GetTotalsView()) {
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(open->GetFrame())) child->Activate();
        return;
    }
    wxDocTemplate* t = frame->GetTemplate(IDR_TOTALS);
    wxView* view = t ? t->CreateView(chosen, 0) : nullptr;
    if (!view) return;
    // Remembered before the first update, which starts the reading: a second
    // command meanwhile finds this window.
    chosen->SetTotalsView(view);
    view->OnUpdate(nullptr, nullptr);
}

void CFerrolynDoc::OnDownloadFile() {
    if (!EnsureOnline(false)) return;
    // The pull borrows no document's link: the file server is all it needs.
    if (ITransferRunner* runner = RunnerOf(this)) runner->RunDownload(GetIPAddressText(), nullptr);
}

void CFerrolynDoc::OnUploadFile() {
    if (!EnsureOnline(false)) return;
    ITransferRunner* runner = RunnerOf(this);
    if (!runner) return;
    TransferRequest request;
    request.kind = TransferKind::UserFile;
    request.direction = TransferDirection::Push;
    request.controllerAddress = GetIPAddressText();
    request.session = &session_;
    request.localPath.clear();
    request.doNotOpen = true;
    runner->RunTransfer(request);
}

void CFerrolynDoc::UpgradeFirmware() {
    CMainFrame* frame = FrameOf(this);
    ITransferRunner* runner = RunnerOf(this);
    if (!frame || !runner) return;
    auto* chosen = dynamic_cast<CFerrolynDoc*>(frame->SelectConfigDocument(false, false));
    if (!chosen) return;
    // The image goes to the controller whose link then sends "UF": both are
    // the chosen document's, never one controller's image and another's update.
    TransferRequest request;
    request.kind = TransferKind::Firmware;
    request.direction = TransferDirection::Push;
    request.controllerAddress = chosen->GetIPAddressText();
    request.session = &chosen->Session();
    runner->RunTransfer(request);
}

void CFerrolynDoc::OnRetryComm() { RunRetryComm(session_.Link()); }

void CFerrolynDoc::OnOffline() { RunGoOffline(session_.Link()); }

void CFerrolynDoc::OnDocOptions() {
    if (AppContext* context = ContextOf(this)) RunDocOptions(session_.Link(), FrameOf(this), context->GetProfile());
}

std::string CFerrolynDoc::GetProtocolDescription() const {
    TarnProtocol* protocol = Data().GetProtocol();
    return protocol ? protocol->Describe() : std::string();
}

}  // namespace ferrolyn
