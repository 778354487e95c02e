#pragma once
// One configuration document at work: it owns the data, the link to the
// controller and the one transfer host that Push All, Pull All, the
// selection's push and pull and the online edit go through. The wx document
// has one; views, dialogs and every subsystem that talks to a document's
// controller receive a ConfigSession&. Display-free, so tests drive it
// without a window.
#include <memory>
#include <string>

#include "document/ConfigDocument.h"
#include "document/DocumentLink.h"
#include "document/TransferAll.h"
#include "platform/Clock.h"

namespace ferrolyn {

class CDirectory;
class CParam;

class ConfigSession {
public:
    // document: the data the session owns (an empty one when null); clock:
    // what its link waits on; onlineCheck: how its link shows the online check.
    ConfigSession(std::unique_ptr<ConfigDocument> document, Clock& clock, OnlineCheckRunner onlineCheck = {});
    virtual ~ConfigSession();
    ConfigSession(const ConfigSession&) = delete;
    ConfigSession& operator=(const ConfigSession&) = delete;

    ConfigDocument& Document() const { return *document_; }
    DocumentLink& Link() { return link_; }

    // The document's transfer host: the one it was given, else a plain one
    // over the link (no dictionary, questions through ShowMessage).
    TransferAllHost& TransferHost();
    void SetTransferHost(std::unique_ptr<TransferAllHost> host) { host_ = std::move(host); }

    // An edit of slot `slot` of `param` in `directory` on a live link: the
    // value, then a changed level, to the controller. False when the user
    // declined the ConfirmWrites question; a value the controller refused is
    // put back to currentText and level becomes -1.
    virtual bool WriteParamOnline(CDirectory& directory, CParam& param, int slot, const std::string& currentText,
                                  const std::string& newText, int& level);

private:
    // First, so that it is there before the link that borrows it and goes after it.
    std::unique_ptr<ConfigDocument> document_;
    DocumentLink link_;
    std::unique_ptr<TransferAllHost> host_;
};

}  // namespace ferrolyn
