#pragma once
// The document half of a terminal's host over a configuration document's
// link and transfer host; the window half stays for the window (or a test)
// to supply.
#include "online/EmulatorSession.h"

namespace ferrolyn {

class DocumentLink;
class DocumentTransferHost;

class LinkEmulatorHost : public EmulatorHost {
public:
    LinkEmulatorHost(DocumentLink& link, DocumentTransferHost& transfer) : link_(link), transfer_(transfer) {}

    int LinkState() override;
    std::shared_ptr<TarnProtocol> HoldProtocol() override;
    int StationAddress() override;
    int ArmAddress(int arm) override;
    void GoOffline() override;
    bool PushAll() override;
    bool PullAll() override;

protected:
    DocumentLink& link_;
    DocumentTransferHost& transfer_;
};

}  // namespace ferrolyn
