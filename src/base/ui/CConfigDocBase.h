#pragma once
// What the main frame needs of a configuration document without depending on the
// document library: its link, for the status bar, the choice of a target
// document and the firmware command. CFerrolynDoc derives from it and
// overrides what it knows; the defaults describe a document without a link.
#include <wx/docview.h>

#include <string>
#include <vector>

#include "base/ConfigChooser.h"
#include "base/ErrorLog.h"
#include "base/LinkState.h"

namespace ferrolyn {

class CConfigDocBase : public wxDocument {
public:
    // A LinkState (base/LinkState.h).
    virtual int GetLinkState() const { return kLinkNone; }
    virtual std::string GetLinkStateText() const;
    virtual bool HasProtocol() const { return false; }
    // The protocol's description for the status bar's link pane.
    virtual std::string GetProtocolDescription() const { return {}; }
    // 0 the network, n the serial port COMn.
    virtual int PortIndex() const { return 0; }
    virtual int GetComAddress() const { return 0; }
    virtual std::string GetIPAddressText() const { return {}; }
    // A link is present and its state is Read Only or better.
    virtual bool IsOnline() const { return HasProtocol() && GetLinkState() >= kLinkReadOnly; }
    // The firmware update that the main frame hands to the active document.
    virtual void UpgradeFirmware() {}

    // The key its parameter tree reports error-log lines under: the address
    // of the whole document object.
    DocumentKey ErrorLogKey() const { return dynamic_cast<const void*>(this); }

    // The document's title as the main frame shows it (file name without folder).
    std::string GetTitleText() const;

private:
    wxDECLARE_ABSTRACT_CLASS(CConfigDocBase);
};

// The link of every open document of the configuration template, in the
// manager's order; documents, when given, receives the documents.
std::vector<ConfigDocumentLink> ConfigDocumentLinks(const wxDocManager* manager, const wxDocTemplate* configurations,
                                                    std::vector<CConfigDocBase*>* documents = nullptr);

}  // namespace ferrolyn
