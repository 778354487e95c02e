/*
 * Builds the session's document (an empty one when none is given), lazily creates the transfer
 * host, and sends online edits through that host.
 */
#include "document/ConfigSession.h"

#include "document/DocumentTransferHost.h"
#include "document/OnlineParamEdit.h"

namespace ferrolyn {

ConfigSession::ConfigSession(std::unique_ptr<ConfigDocument> document, Clock& clock, OnlineCheckRunner onlineCheck)
    : document_(document ? std::move(document) : std::make_unique<ConfigDocument>()),
      link_(*document_, clock, std::move(onlineCheck)) {}

ConfigSession::~ConfigSession() = default;

TransferAllHost& ConfigSession::TransferHost() {
    // A host set through SetTransferHost is kept; otherwise one is made on first use and reused
    // afterwards.
    if (!host_) host_ = std::make_unique<DocumentTransferHost>(link_, nullptr);
    return *host_;
}

bool ConfigSession::WriteParamOnline(CDirectory& directory, CParam& param, int slot, const std::string& currentText,
                                     const std::string& newText, int& level) {
    // The namespace qualification calls the free function; unqualified, this member would call
    // itself.
    return ferrolyn::WriteParamOnline(TransferHost(), directory, param, slot, currentText, newText, level);
}

}  // namespace ferrolyn
