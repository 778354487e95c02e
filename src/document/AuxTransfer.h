#pragma once
// Pull and push of an auxiliary document (report, equation set,
// translation, driver database) as a whole: the configuration document whose
// link the transfer borrows is chosen, brought online, and the file exchange
// is handed as one TransferRequest to the program's runner (the
// file-transfer dialog in the program, a recorder in tests).
#include <functional>
#include <string>
#include <vector>

#include "frame/TransferRunner.h"
#include "base/ConfigChooser.h"

namespace ferrolyn {

// The configuration document that a transfer borrows the link of.
class IAuxLinkDocument {
public:
    virtual ~IAuxLinkDocument() = default;
    virtual std::string Title() const = 0;
    // Connects when needed; false when the user has been told why not.
    virtual bool EnsureOnline(bool quiet) = 0;
    virtual bool IsOnline() const = 0;
    virtual std::string GetIPAddressText() const = 0;
    // What the request names as the document whose link is used.
    virtual ConfigSession* Session() = 0;
};

struct AuxTransfer {
    bool busy = false;
    // The configuration document chosen for the command (first only false,
    // connection text true), or null when there is none or the user chose
    // none.
    std::function<IAuxLinkDocument*()> selectConfigDocument;
    ITransferRunner* runner = nullptr;
};

// What the auxiliary document transfers.
struct AuxFile {
    TransferKind kind = TransferKind::UserFile;
    std::string path;         // the document's file, for a push
    bool modified = false;
    // The push names the configuration document (for its "DC1"); only the
    // translation push does.
    bool pushWithDocument = false;
};

// The command ID_READALL of an auxiliary document. True when a request went
// to the runner.
bool AuxPull(const AuxTransfer& transfer, const AuxFile& file);
// The command ID_DUMPALL. A modified document is refused: only what is saved
// can be sent.
bool AuxPush(const AuxTransfer& transfer, const AuxFile& file);

// Pull and push are offered while the program is not busy and some open
// configuration document is online over the network.
bool AuxTransferEnabled(bool busy, const std::vector<ConfigDocumentLink>& documents);

}  // namespace ferrolyn
