#pragma once
// The configuration document as the framework sees it: a thin layer over
// its ConfigSession (which owns the data, the link and the transfer host)
// that runs File New, Open, Save, Save As and Close through the
// display-free open, save and migration code, with the main frame's status
// bar, the busy state and the general options.
#include <functional>
#include <memory>

#include <optional>
#include <string>
#include <string_view>

#include "document/ConfigDocument.h"
#include "document/DocumentCommandState.h"
#include "document/DocumentLink.h"
#include "document/DocumentServices.h"
#include "document/ConfigSession.h"
#include "document/ui/DocumentLinkUi.h"
#include "link/ui/TimeOut_Dlg.h"
#include "document/ExternalChangeCheck.h"
#include "base/ui/CConfigDocBase.h"

namespace ferrolyn {

class CMainFrame;

class CFerrolynDoc : public CConfigDocBase, public SessionDocument, public ConfigDocumentObserver {
public:
    CFerrolynDoc();
    ~CFerrolynDoc() override;

    // The services the document runs with: the dictionary, the status bar,
    // AutoConnect and its connection.
    DocumentServices Services();
    // The data, the link, the transfer host and the online edit of this document.
    ConfigSession& Session() override { return session_; }

    bool OnCreate(const wxString& path, long flags) override;
    // File New: the template, modified, without a file name, so the first
    // save asks for one and never writes the template.
    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    // A file that another program changed since this document read or
    // wrote it is overwritten only when the user says so.
    bool OnSaveDocument(const wxString& path) override;
    // Always in the current format: an imported ".K3X" file's first save
    // (Save too, since it has no file of its own) asks for a ".TW4" name.
    bool SaveAs() override;
    // Save; a file moved or deleted since it was opened is written only
    // under a name the user confirms.
    bool Save() override;
    // Tests answer the save dialog here: the chosen path, empty for Cancel.
    std::function<wxString(const wxString& proposed)> chooseSavePath;
    // Refused while a progress window runs.
    bool Close() override;
    bool OnCloseDocument() override;
    // "Save changes to %s?"; a converted previous-generation file is saved
    // under its name without ".K3X" through Save As.
    bool OnSaveModified() override;

    // The flag lives in the data, where the display-free code sets it; the
    // framework's copy follows it (DocumentModified).
    bool IsModified() const override { return Data().IsModified(); }
    void Modify(bool modified) override { Data().Modify(modified); }

    // Link operations (document/DocumentLink). Connect returns the new LinkState.
    virtual int Connect(bool quickMode, bool onlineCheck);
    virtual void Disconnect();
    bool EnsureOnline(bool quiet) { return session_.Link().EnsureOnline(quiet); }
    bool ReopenLink() { return session_.Link().ReopenLink(); }
    int Logout() { return session_.Link().Logout(); }
    std::optional<std::string> SendQuery(std::string_view command) { return session_.Link().SendQuery(command); }
    DocumentLink& Link() { return session_.Link(); }

    // Pull All and Push All: 1 done, 0 stopped.
    virtual int PullAll();
    virtual int PushAll();
    // The commands ID_READALL and ID_DUMPALL; also called by the terminal's
    // PULL and PUSH lines and the file-transfer dialog.
    bool OnReadAll();
    bool OnDumpAll();
    // What the push and pull loops and the online edit reach the document through.
    TransferAllHost& GetTransferHost() { return session_.TransferHost(); }

    // The terminal emulator: activates this document's terminal window, or
    // opens one.
    void OnEmulator();

    // Whether the document's command `id` is enabled now; selection: the
    // active configuration window has a directory or subdirectory selected.
    bool IsCommandEnabled(int id, bool selection);
    // Whether the document's command `id` is enabled in `context`; nullopt
    // for a command that is not one of the document's.
    static std::optional<bool> CommandState(int id, const DocumentCommandContext& context);

    // The totalizers: activates the chosen document's totals window, or
    // opens one.
    void OnRetrieveTots();
    // Download File: the choice of a controller file, then its pull.
    void OnDownloadFile();
    // Upload File: a file the user chooses, pushed to this document's controller.
    void OnUploadFile();
    // The firmware update the main frame hands to the active configuration
    // document: the image goes to the controller of the document the user
    // chooses.
    void UpgradeFirmware() override;
    // Products the controller has configured for an arm's record (-1: all arms).
    int CountConfiguredItems(int record) { return session_.Link().CountConfiguredItems(record); }

    // Retry Comm, Go Offline and the document's communication options.
    void OnRetryComm();
    void OnOffline();
    void OnDocOptions();

    // What the shell asks of any configuration document.
    int GetLinkState() const override { return Data().GetLinkStateValue(); }
    std::string GetLinkStateText() const override { return Data().GetLinkStateText(); }
    bool HasProtocol() const override { return Data().ProtocolSlot() != nullptr; }
    std::string GetProtocolDescription() const override;
    int PortIndex() const override { return Data().GetPortIndex(); }
    int GetComAddress() const override { return Data().GetStationAddress(); }
    std::string GetIPAddressText() const override { return Data().GetIPAddressText(); }
    bool IsOnline() const override { return Data().IsOnline(); }

    // The totalizer view open for this document (owned by its frame); the
    // view clears it when it goes.
    wxView* GetTotalsView() const { return totalsView_; }
    void SetTotalsView(wxView* view) { totalsView_ = view; }

private:
    ConfigDocument& Data() const { return session_.Document(); }
    std::string PathText() const;
    void DocumentModified(bool modified) override { wxDocument::Modify(modified); }

    wxView* totalsView_ = nullptr;
    // The file as this document last read or wrote it.
    ExternalChangeCheck onDisk_;

    // The program's clock from OnCreate on; the session's links wait on it.
    DeferredClock clock_;
    ConfigSession session_{std::make_unique<ConfigDocument>(this), clock_, ShowOnlineCheckBox};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CFerrolynDoc);
};

}  // namespace ferrolyn
