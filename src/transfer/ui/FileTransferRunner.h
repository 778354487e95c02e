#pragma once
// The program's transfer runner: every pull and push a document asks for
// runs in a modal "Ferrolyn File Transfer" dialog over the main frame. A
// configuration file chosen for a push goes through its document's Push All,
// and a pulled document opens with its template unless the request says not.
#include <functional>
#include <memory>
#include <string>

#include "frame/TransferRunner.h"
#include "transfer/ui/CFileTransferDlg.h"

class wxDocument;

namespace ferrolyn {

class AppContext;
class CMainFrame;

class FileTransferRunner : public ITransferRunner {
public:
    // converter: the report and equation-set conversions (owned). The runner
    // is made before the main frame exists, so it asks for the frame when a
    // dialog needs its parent or a pulled file its template.
    FileTransferRunner(AppContext& context, std::unique_ptr<ControllerFileConverter> converter,
                       std::function<CMainFrame*()> frame);
    ~FileTransferRunner() override;

    void RunTransfer(const TransferRequest& request) override;
    // "File Download Selection", without a parent; its OK runs the pull here.
    void RunDownload(const std::string& controllerAddress, ConfigSession* session) override;

    // What each dialog works with.
    TransferServices Services();

    // Tests only: the simulated controller's file server port and a short
    // time-out.
    unsigned ftpPort = kControllerFtpPort;
    int ftpTimeoutSeconds = FtpClient::kDefaultTimeoutSeconds;

private:
    AppContext& context_;
    std::unique_ptr<ControllerFileConverter> converter_;
    std::function<CMainFrame*()> frame_;
};

// Opens `path` with the template that pulls of `kind` produce; null when it
// could not be opened (the document says why).
wxDocument* OpenPulledDocument(CMainFrame* frame, TransferKind kind, const std::string& path);
// Opens a configuration file and pushes all of it over its own link.
bool PushConfigurationFile(const std::string& path);

}  // namespace ferrolyn
