/*
 * Connects the download selection and transfer requests to the modal transfer dialog. RunTransfer
 * builds fresh TransferServices from the app context, and may swap in a per-transfer staging
 * folder. It then shows CFileTransferDlg and, once that closes, reports any firmware connection
 * error. OpenPulledDocument and PushConfigurationFile are the dialog's callbacks for opening a
 * pulled file and for Push All.
 */
#include "transfer/ui/FileTransferRunner.h"

#include <wx/docview.h>

#include "document/ui/CFerrolynDoc.h"
#include "model/DocumentTypes.h"
#include "platform/ui/WxText.h"
#include "frame/AppContext.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "frame/ui/CMainFrame.h"
#include "transfer/ui/CFileDownloadDlg.h"

namespace ferrolyn {


// Returns null when there is no frame, no document type for the kind, no template, or when
// creation or opening fails.
wxDocument* OpenPulledDocument(CMainFrame* frame, TransferKind kind, const std::string& path) {
    const DocumentType* type = DocumentTypeOfTransfer(kind);
    wxDocTemplate* tmpl = frame && type ? frame->GetTemplate(type->templateId) : nullptr;
    if (!tmpl) return nullptr;
    const wxString wxPath = ToWx(path);
    wxDocument* doc = tmpl->CreateDocument(wxPath, wxDOC_SILENT);
    if (!doc) return nullptr;
    // A failed open deletes the views the template created, so no empty window is left behind.
    if (!doc->OnOpenDocument(wxPath)) {
        doc->DeleteAllViews();
        return nullptr;
    }
    // Passing true for notifyViews makes the views show the pulled path.
    doc->SetFilename(wxPath, true);
    doc->UpdateAllViews();
    // The pulled document is the one the user works on next, though it was
    // opened behind the transfer dialog.
    doc->Activate();
    return doc;
}

bool PushConfigurationFile(const std::string& path) {
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    // The document manager picks the template from the path; anything that is not a CFerrolynDoc
    // gives false.
    wxDocument* opened = manager ? manager->CreateDocument(ToWx(path), wxDOC_SILENT) : nullptr;
    auto* doc = dynamic_cast<CFerrolynDoc*>(opened);
    if (!doc) return false;
    // If the document is still offline after ReopenLink, this returns false before OnDumpAll,
    // which is the "could not get online" answer pushAll promises.
    doc->ReopenLink();
    if (!doc->IsOnline()) return false;
    doc->OnDumpAll();
    return true;
}

FileTransferRunner::FileTransferRunner(AppContext& context, std::unique_ptr<ControllerFileConverter> converter,
                                       std::function<CMainFrame*()> frame)
    : context_(context), converter_(std::move(converter)), frame_(std::move(frame)) {}

FileTransferRunner::~FileTransferRunner() = default;

// openResult captures this object, which outlives the dialog because RunTransfer keeps the dialog
// local.
TransferServices FileTransferRunner::Services() {
    TransferServices s(context_.GetClock());
    s.dataFolder = DataFolderPath;
    s.converter = converter_.get();
    s.pushAll = PushConfigurationFile;
    s.openResult = [this](TransferKind kind, const std::string& path) { OpenPulledDocument(frame_(), kind, path); };
    s.ftpPort = ftpPort;
    s.ftpTimeoutSeconds = ftpTimeoutSeconds;
    return s;
}

void FileTransferRunner::RunTransfer(const TransferRequest& request) {
    TransferServices services = Services();
    // One folder for each transfer, gone with it: a folder kept for the whole
    // run would look abandoned to another instance's sweep after a while.
    PrivateFolder staging;
    // Only when DataFolderPassedOver() holds; if the staging folder cannot be made, a message is
    // shown and no dialog opens.
    if (DataFolderPassedOver()) {
        std::string error;
        if (!MakeStagingFolder(staging, error)) {
            ShowPlainMessage("Unable to transfer files: " + error + ".");
            return;
        }
        // The trailing "/" keeps the rule that dataFolder ends with "/".
        services.dataFolder = staging.Path() + "/";
    }
    // frame_() may return null, which leaves the dialog without a parent.
    CFileTransferDlg dlg(frame_(), request, std::move(services));
    dlg.ShowModal();
    // A firmware update's connection failure is the update command's to tell.
    if (dlg.ErrorCode() >= 0) ShowPlainMessage(GetErrorText(dlg.ErrorCode()));
}

void FileTransferRunner::RunDownload(const std::string& controllerAddress, ConfigSession* session) {
    // This dialog has no parent and uses this object as its runner. Its OK calls RunTransfer while
    // its own ShowModal is still on the stack.
    CFileDownloadDlg dlg(nullptr, controllerAddress, session, this);
    dlg.ShowModal();
}

}  // namespace ferrolyn
