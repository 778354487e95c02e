#include "document/DocumentLink.h"

#include <algorithm>
#include <cstdio>

#include "link/CommSettings.h"
#include "link/MiniProtocol.h"
#include "link/PortTable.h"
#include "link/TCPPort.h"
#include "link/TerminalProtocol.h"
#include "model/Param.h"
#include "base/Messages.h"
#include "base/StatusText.h"

namespace ferrolyn {

namespace {

constexpr const char* kReady = "Ferrolyn Ready";
constexpr const char* kCommNotEnabled = "Comm Not Enabled";

std::shared_ptr<TarnProtocol> MakeNetworkProtocol(const std::string& host, int protocolChoice, Clock& clock) {
    if (protocolChoice == 0) return std::make_shared<TerminalProtocol>(host, kControllerTcpPort, 0, 1, clock);
    return std::make_shared<MiniProtocol>(host, kControllerTcpPort, protocolChoice, 1, clock);
}

// The framework's own box: it appears in silent mode too.
void ShowFrameworkMessage(const std::string& text) {
    MessageRequest request{text, {}, MB_OK, 0, true};
    if (MessageBackend* backend = GetMessageBackend()) backend->Show(request);
    else ShowPlainMessage(text);
}

// Raises a network stream's receive time-out for the life of the object
// and puts the old one back.
class ReceiveTimeoutScope {
public:
    ReceiveTimeoutScope(ComProtocol& protocol, int seconds) {
        if (auto* tcp = dynamic_cast<TCPPort*>(&protocol.GetStream())) {
            tcp_ = tcp;
            previous_ = tcp->GetSocket().GetReceiveTimeout();
        }
        protocol.SetTimeout(seconds);
    }
    ~ReceiveTimeoutScope() {
        if (tcp_) tcp_->SetReceiveTimeout(previous_);
    }
    ReceiveTimeoutScope(const ReceiveTimeoutScope&) = delete;
    ReceiveTimeoutScope& operator=(const ReceiveTimeoutScope&) = delete;

private:
    TCPPort* tcp_ = nullptr;
    int previous_ = 0;
};

}  // namespace

std::string DocumentLink::BadStationAddressText(int address) {
    char text[120];
    std::snprintf(text, sizeof text, "Station address %d cannot be used: a controller answers to 1 to %d.", address,
                  kMaxCommAddress);
    return text;
}

DocumentLink::DocumentLink(ConfigDocument& document, Clock& clock, OnlineCheckRunner onlineCheck)
    : document_(document),
      clock_(clock),
      factory_([&clock](const std::string& host, int protocolChoice) {
          return MakeNetworkProtocol(host, protocolChoice, clock);
      }),
      onlineCheck_(std::move(onlineCheck)) {}

bool DocumentLink::RunOnlineCheck(bool fullCheck, bool skipLinkCheck) {
    return ferrolyn::RunOnlineCheck(fullCheck, *this, skipLinkCheck, onlineCheck_);
}

void DocumentLink::ShowCheckMessage(const std::string& text) {
    // The framework's box, not ShowMessage: it appears in silent mode too.
    MessageRequest request{text, {}, MB_OK, OnlineCheck::kHelpContext, true};
    if (MessageBackend* backend = GetMessageBackend()) backend->Show(request);
    else ShowPlainMessage(text);
}

void DocumentLink::Status(int pane, const std::string& text) {
    if (status_) status_(pane, text);
    else SetStatusText(text, pane);
}

int DocumentLink::SetState(int state) {
    document_.LinkState(state);
    return state;
}

std::string DocumentLink::Describe() {
    ComProtocol* protocol = document_.GetProtocol();
    return protocol ? protocol->Describe() : std::string(kCommNotEnabled);
}

std::shared_ptr<TarnProtocol> DocumentLink::HoldProtocol() const {
    const int port = document_.GetPortIndex();
    if (port == 0) return document_.ProtocolSlot();
    PortTable* table = document_.GetPortTable();
    return port > 0 && table ? table->GetPortProtocol(port) : nullptr;
}

bool DocumentLink::OpenPort(int n, const PortState& state) {
    PortTable* table = document_.GetPortTable();
    if (!table) return false;
    const PortOpening opening = table->OpenComPort(n, document_.GetProtocolType(), &state);
    if (!opening.message.empty()) ShowMessage(opening.message, 0, 0);
    return opening.opened;
}

int DocumentLink::Connect(bool quick, bool checkOnline) {
    const Use use(*this);
    ConfigDocument& doc = document_;
    const int port = doc.GetPortIndex();
    if (port < 0) return SetState(kLinkNone);
    const int station = doc.GetStationAddress();
    if (station < 1 || station > kMaxCommAddress) {
        // A file can carry an address no frame can: say so rather than
        // going offline with nothing sent and nothing said, and dial
        // nothing, since nothing will be said to what answers.
        ShowMessage(BadStationAddressText(station));
        SetState(kLinkOffline);
        Status(0, kReady);
        Status(1, doc.GetLinkStateText());
        return kLinkOffline;
    }
    Status(0, "Attempting to connect to Tarnwick IV...");

    if (port == 0) {
        if (!doc.ProtocolSlot()) {
            if (doc.GetIPAddressText().empty()) doc.FormatIPAddress();
            std::shared_ptr<TarnProtocol> protocol =
                factory_ ? factory_(doc.GetIPAddressText(), doc.GetProtocolType()) : nullptr;
            if (!protocol) {
                SetState(kLinkNone);
                Status(1, doc.GetLinkStateText());
                Status(0, kReady);
                return kLinkNone;
            }
            doc.SetProtocolSlot(std::move(protocol));
        }
    } else {
        PortTable* table = doc.GetPortTable();
        const std::optional<PortState> state = ParseCommSettings(doc.SerialSettings());
        bool ready = table && state;
        if (ready) {
            // A port that another document already uses keeps its object:
            // opening it anew would cut that document's line.
            std::shared_ptr<TarnProtocol> existing = table->GetPortProtocol(port);
            if (!existing || !existing->IsOpen()) ready = OpenPort(port, *state);
        }
        if (!ready) {
            SetState(kLinkNone);
            Status(0, kReady);
            Status(1, doc.GetLinkStateText());
            return kLinkNone;
        }
        std::shared_ptr<TarnProtocol> protocol = table->GetPortProtocol(port);
        if (!doc.IsPortOpen() && table->AddPortRef(port)) doc.SetPortOpen(true);
        doc.SetProtocolSlot(protocol);
        Status(2, protocol->Describe());
        if (protocol->GetMode() != doc.GetProtocolType()) {
            ShowMessage(kMismatchText);
            SetState(kLinkNone);
            Status(1, doc.GetLinkStateText());
            Status(0, kReady);
            return kLinkNone;
        }
    }

    const std::shared_ptr<TarnProtocol> held = HoldProtocol();
    TarnProtocol* protocol = held.get();
    if (!protocol) return SetState(kLinkNone);
    protocol->SetAddress(station);
    Status(2, protocol->Describe());

    bool answered = false;
    std::string reply;
    const int status = protocol->Transact("HI", reply, ReplyRule::kOwnOrEcho);
    if (status == kCommRejected) {
        loggedIn_ = true;
        ShowMessage(kNotRecognisedText);
        Status(0, kReady);
        return SetState(kLinkReadOnly);
    }
    if (status == 0) {
        answered = true;
        doc.SetControllerModel(kControllerModelCurrent);
        if (reply == "HI") {
            ShowMessage(kEchoText);
            SetState(kLinkOffline);
            Status(0, kReady);
            Status(1, doc.GetLinkStateText());
            return kLinkOffline;
        }
        loggedIn_ = true;
    }
    if (!answered) {
        SetState(kLinkOffline);
        Status(1, doc.GetLinkStateText());
        Status(0, kReady);
        Status(2, Describe());
        return kLinkOffline;
    }

    if (checkOnline && !RunOnlineCheck(true, true)) {
        SetState(kLinkOffline);
        Status(0, kReady);
        Status(1, doc.GetLinkStateText());
        return kLinkOffline;
    }

    SetState(kLinkReadOnly);
    Status(1, doc.GetLinkStateText());
    Status(0, "Connected.");
    if (quick) {
        Status(0, kReady);
        return kLinkReadOnly;
    }
    Status(0, "Attempting to log for access to Program Mode...");
    SetState(kLinkOnline);
    Status(0, kReady);
    Status(1, doc.GetLinkStateText());
    return kLinkOnline;
}

bool DocumentLink::EnsureOnline(bool quiet) {
    // 0 is a link that could not be set up: not online.
    if (document_.GetProtocol() && Connect(false, false) >= kLinkReadOnly) return true;
    if (!document_.GetProtocol()) Drop();
    if (!quiet) ShowFrameworkMessage(kOfflineText);
    return false;
}

bool DocumentLink::ReopenLink() {
    if (InUse()) return false;
    ConfigDocument& doc = document_;
    const int port = doc.GetPortIndex();
    if (port == 0) {
        doc.FormatIPAddress();
        return Connect(false, false) != kLinkNone;
    }
    if (port < 0) return false;
    if (doc.LinkSettingsChanged()) {
        const std::optional<PortState> state = ParseCommSettings(doc.SerialSettings());
        if (!state || !OpenPort(port, *state)) return false;
        return Connect(false, false) != kLinkNone;
    }
    // One reference per document, however often the link is reopened.
    if (!doc.IsPortOpen()) {
        PortTable* table = doc.GetPortTable();
        if (table && table->AddPortRef(port)) doc.SetPortOpen(true);
    }
    // A port nobody opened yet (no connect when the file was opened) is
    // dialled as an address is: a reference alone brings nothing online.
    if (!doc.IsPortOpen() || !doc.IsOnline()) return Connect(false, false) != kLinkNone;
    return true;
}

void DocumentLink::Disconnect() {
    ConfigDocument& doc = document_;
    if (doc.GetPortIndex() != 0) {
        if (doc.IsPortOpen() && doc.GetPortTable()) doc.GetPortTable()->ReleasePort(doc.GetPortIndex());
        doc.SetPortOpen(false);
    } else {
        doc.SetProtocolSlot(nullptr);
    }
}

int DocumentLink::Logout() {
    const Use use(*this);
    ConfigDocument& doc = document_;
    if (doc.GetPortIndex() == -1) {
        SetState(kLinkOffline);
        return 1;
    }
    std::shared_ptr<TarnProtocol> held = doc.GetProtocol() ? HoldProtocol() : nullptr;
    if (!held || !held->IsOpen()) {
        // A document that never reached its controller in this session has
        // nothing to log out of, and dialling one just to say goodbye could
        // reach a controller the user never meant (an address just changed).
        if (!loggedIn_) return 0;
        return RedialAndLogout();
    }
    if (LogoutOver(*held)) return 1;
    // An idle connection that the far end closed shows only now: the "LO"
    // went nowhere, so dial again as Retry Comm would.
    if (loggedIn_ && !held->IsOpen()) return RedialAndLogout();
    return 0;
}

int DocumentLink::RedialAndLogout() {
    Disconnect();
    if (Connect(true, false) < kLinkReadOnly) return 0;
    const std::shared_ptr<TarnProtocol> held = HoldProtocol();
    if (!held || !held->IsOpen()) return 0;
    return LogoutOver(*held);
}

bool DocumentLink::LogoutOwed() const {
    if (!loggedIn_ || document_.GetPortIndex() == -1) return false;
    const TarnProtocol* protocol = document_.GetProtocol();
    return !protocol || !protocol->IsOpen() || document_.GetLinkStateValue() < kLinkReadOnly;
}

void DocumentLink::LinkLost() {
    {
        const Use use(*this);
        const std::shared_ptr<TarnProtocol> held = document_.GetProtocol() ? HoldProtocol() : nullptr;
        if (held && held->IsOpen()) LogoutOver(*held);
    }
    Drop();
}

int DocumentLink::LogoutOver(TarnProtocol& protocol) {
    // A station the link cannot address is never sent "LO": nothing starts,
    // so nothing is said on the status bar either.
    const int station = document_.GetStationAddress();
    if (station < 1 || station > kMaxCommAddress) return 0;
    ReceiveTimeoutScope timeout(protocol, kLogoutTimeoutSeconds);
    Status(0, "Logging out of Program mode at Tarnwick...");
    protocol.SetAddress(station);
    std::string reply;
    if (protocol.Transact("LO", reply) != 0) {
        // Without an accepted "LO" the controller has not started verifying.
        Status(0, kReady);
        return 0;
    }
    loggedIn_ = false;

    Status(0, "Waiting for Tarnwick to verify configuration...");
    const int64_t deadline = clock_.NowMs() + kVerifyDeadlineMs;
    const std::string_view poll = "DV system_config flow_rate_units";
    // Polls in a row whose reply was no answer (the poll echoed back, or
    // nothing): a line that echoes every poll never says "verified".
    int noAnswer = 0;
    for (bool first = true;; first = false) {
        // Paced, so a controller busy verifying is not flooded with polls;
        // the raised time-out is put back by the scope above. Each poll is
        // answered at once, so no wait reaches the event loop by itself:
        // without the pump a progress window would show the step before
        // the logout for as long as the controller verifies.
        if (!first) {
            clock_.Pump();
            clock_.SleepMs(kVerifyPollIntervalMs);
        }
        // While it verifies the controller answers the poll without
        // echoing it.
        const int status = protocol.Transact(poll, reply, ReplyRule::kOwnOrBare);
        if (status == kCommRejected) {
            ShowMessage(kVerifyReplyText);
            Status(0, kReady);
            return 0;
        }
        if (status != 0) {
            // One poll lost on a line that came back in step: ask again.
            if (status != kCommDropped && protocol.IsOpen() && !protocol.LinkSilent() && clock_.NowMs() < deadline)
                continue;
            // The configuration was not seen verified: the link went while
            // the controller checked it.
            ShowMessage(kDroppedText);
            Status(0, kReady);
            return 0;
        }
        // As for a read, the poll repeated back or an empty reply carries
        // no value: its fourth character is not the controller's status.
        if (reply == poll || reply.empty()) {
            if (++noAnswer < TarnProtocol::kMaxUnanswered && clock_.NowMs() < deadline) continue;
            ShowMessage(kVerifyReplyText);
            Status(0, kReady);
            return 0;
        }
        noAnswer = 0;
        if (reply.size() < 4) {
            ShowMessage(kVerifyReplyText);
            Status(0, kReady);
            return 0;
        }
        if ((static_cast<unsigned char>(reply[3]) & 0x08) == 0) break;
        if (clock_.NowMs() >= deadline) {
            ShowMessage(kVerifyTimeoutText);
            Status(0, kReady);
            return 0;
        }
    }
    Status(0, kReady);
    return 1;
}

std::optional<std::string> DocumentLink::SendQuery(std::string_view command, unsigned errorBox) {
    const std::shared_ptr<TarnProtocol> held = HoldProtocol();
    TarnProtocol* protocol = held.get();
    if (!protocol) return std::nullopt;
    std::string reply;
    const int status = protocol->Transact(command, reply);
    if (status == 0) return reply;
    if (status == kCommRejected) {
        char text[32];
        std::snprintf(text, sizeof text, "         NO%02d", protocol->GetErrorNumber());
        return std::string(text);
    }
    ShowMessage(protocol->ErrorText(), errorBox, 0);
    return std::nullopt;
}

namespace {

// The count the controller writes at character 10 of a "PV CF" reply.
// Only a decimal digit counts: a refusal ("         NOnn") has a letter
// there, and a short reply has nothing.
int DigitAt10(const std::string& reply) {
    if (reply.size() <= 10) return 0;
    const char c = reply[10];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

}  // namespace

int DocumentLink::CountConfiguredItems(int record) {
    if (!document_.GetProtocol() && Connect(false, false) < kLinkReadOnly) return 0;
    const std::optional<std::string> arms = SendQuery("PV CF 001");
    if (!arms) return 0;
    // The controller has at most six arms, whatever the reply says.
    int n = 0;
    if (arms->size() > 10) {
        size_t i = 10;
        while (i < arms->size() && (*arms)[i] >= '0' && (*arms)[i] <= '9' && n <= kArmSlots) n = n * 10 + ((*arms)[i++] - '0');
    }
    n = std::min(n, kArmSlots);
    int first = 0;
    int last = n - 1;
    if (record >= 0) {
        if (record >= n) return 0;
        first = last = record;
    } else if (record != -1) {
        return 0;
    }
    int sum = 0;
    for (int i = first; i <= last; ++i) {
        char command[16];
        std::snprintf(command, sizeof command, "PV CF %03d", 2 * i + 2);
        const std::optional<std::string> kind = SendQuery(command);
        if (!kind) return 0;
        // '0' there means one product; anything else leaves the count to the next record.
        if (kind->size() > 10 && (*kind)[10] == '0') {
            sum += 1;
            continue;
        }
        std::snprintf(command, sizeof command, "PV CF %03d", 2 * i + 3);
        const std::optional<std::string> count = SendQuery(command);
        if (!count) return 0;
        sum += DigitAt10(*count);
    }
    return sum;
}

bool DocumentLink::OnRetryComm() {
    if (InUse()) return false;
    const Use use(*this);
    OnOffline();
    Status(0, "Closing existing connection to Tarnwick...");
    clock_.SleepMs(kRetryWaitMs);
    Connect(false, true);
    return true;
}

void DocumentLink::OnOffline() {
    Logout();
    Drop();
}

void DocumentLink::OnGoOffline() {
    if (InUse()) return;
    const bool owed = loggedIn_;
    const bool loggedOut = Logout() != 0;
    Drop();
    if (owed && !loggedOut) ShowMessage(kLogoutLostText);
}

void DocumentLink::Drop() {
    Disconnect();
    SetState(kLinkOffline);
    Status(2, kCommNotEnabled);
}

CommOptions DocumentLink::GetCommOptions() const {
    ConfigDocument& doc = document_;
    CommOptions o;
    o.legacyHeaderText = doc.LegacyHeaderText(nullptr);
    o.portIndex = doc.GetPortIndex();
    o.addresses[0] = doc.GetStationAddress();
    for (int arm = 1; arm < 6; ++arm) o.addresses[arm] = doc.ArmAddress(arm, -1);
    o.protocolChoice = doc.GetProtocolType();
    o.ipAddress = doc.GetIPAddress();
    o.controllerModel = doc.GetControllerModel();
    o.serialSettings = doc.SerialSettings();
    return o;
}

bool DocumentLink::ApplyCommOptions(const CommOptions& o) {
    if (InUse()) return false;
    const Use use(*this);
    ConfigDocument& doc = document_;
    doc.LegacyHeaderText(&o.legacyHeaderText);
    doc.SetLinkSettingsChanged(o.portSettingsChanged || o.portIndex != doc.GetPortIndex() ||
                               o.addresses[0] != doc.GetStationAddress() ||
                               o.protocolChoice != doc.GetProtocolType());
    doc.SetControllerModel(o.controllerModel);
    OnOffline();
    // What is left to log out of belongs to the controller being replaced.
    if (o.portIndex != doc.GetPortIndex() || o.addresses[0] != doc.GetStationAddress() ||
        o.ipAddress != doc.GetIPAddress())
        loggedIn_ = false;

    // A port text that matched no entry (-1) leaves the stored port as it
    // was (the document cannot store -1) and the link without a port.
    doc.PortIndex(o.portIndex);
    doc.StationAddress(o.addresses[0]);
    doc.ArmAddress(0, o.addresses[0]);
    for (int arm = 1; arm < 6; ++arm) doc.ArmAddress(arm, o.addresses[arm]);
    doc.SetIPAddress(o.ipAddress);
    doc.ProtocolType(o.protocolChoice);
    doc.SetSerialSettings(o.serialSettings);

    const int port = o.portIndex < 0 ? -1 : doc.GetPortIndex();
    if (port == 0) {
        doc.FormatIPAddress();
        Connect(false, true);
    } else if (port < 0) {
        SetState(kLinkNone);
    } else if (doc.LinkSettingsChanged()) {
        std::optional<PortState> state =
            o.portSettingsChanged ? std::optional<PortState>(o.portState) : ParseCommSettings(o.serialSettings);
        if (state && OpenPort(port, *state)) Connect(false, true);
    } else {
        PortTable* table = doc.GetPortTable();
        if (!doc.IsPortOpen() && table && table->AddPortRef(port)) doc.SetPortOpen(true);
    }
    return true;
}

std::optional<std::string> DocumentLink::NumPhysicalArmsText() {
    CDirectory* layout = document_.GetLoadArmLayoutDirectory();
    if (!layout && document_.Directories().size() > 1) layout = document_.Directories()[1].get();
    if (!layout || layout->GetSubdirectoryCount() == 0) return std::nullopt;
    for (CParam* p = layout->GetFirstSubdirectory()->GetFirstParam(); p; p = p->GetNext())
        if (p->ColumnName() == "num_physical_arms") return p->FormatValue(0);
    return std::nullopt;
}

}  // namespace ferrolyn
