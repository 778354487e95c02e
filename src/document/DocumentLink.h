#pragma once
// A configuration document's link to its controller: setting the link up
// and deciding its state, making sure it is online before a command,
// logging out after writing and waiting for the controller to verify the
// new configuration, releasing the link, the single query of the totals
// count, and the Retry Comm, Go Offline and Options commands. Works on the
// link fields of a ConfigDocument; the wx document forwards to it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/ConfigDocument.h"
#include "link/CommSettings.h"
#include "link/OnlineCheck.h"
#include "link/TarnProtocol.h"
#include "platform/Clock.h"
#include "base/Messages.h"

namespace ferrolyn {

class DocumentLink : public OnlineCheckDocument {
public:
    // Status-bar panes: 0 activity, 1 link state, 2 port description. Without
    // a sink of its own the texts go to the shell's status bar.
    using StatusSink = std::function<void(int pane, const std::string& text)>;
    // Makes the protocol object of a network link (TCP port 7734); by
    // default one that waits on the link's clock.
    using NetworkFactory = std::function<std::shared_ptr<TarnProtocol>(const std::string& host, int protocolChoice)>;

    static constexpr int kLogoutTimeoutSeconds = 6;
    static constexpr int64_t kVerifyPollIntervalMs = 250;
    // The controller verifies a configuration in well under a minute; a
    // poll that still sees the bit after this gives up.
    static constexpr int64_t kVerifyDeadlineMs = 300000;
    static constexpr int64_t kRetryWaitMs = 4000;

    static constexpr const char* kMismatchText =
        "Protocol settings for this document do not match port configuration\nChoose \"Options|Options for this "
        "document\" and select the desired protocol";
    static constexpr const char* kNotRecognisedText =
        "Ferrolyn does not recognize the device online. \nVerify Ferrolyn is the current version (Check Help|About)";
    static constexpr const char* kEchoText =
        "Response invalid - echo detected. \nCheck wiring, port selection (is port attached to a modem?)";
    static constexpr const char* kDroppedText =
        "Connection dropped while verifying logout. Verify your changes were accepted.";
    static constexpr const char* kVerifyTimeoutText =
        "Tarnwick did not finish verifying the configuration in time. Verify your changes were accepted.";
    static constexpr const char* kVerifyReplyText =
        "Unexpected reply while verifying logout. Verify your changes were accepted.";
    static constexpr const char* kOfflineText = "Ferrolyn is offline.\n\nPlease reconnect and try again.";
    static constexpr const char* kLogoutLostText =
        "The connection to Tarnwick was lost and Ferrolyn could not log out of Program mode. Verify your changes "
        "were accepted.";
    // Frames carry two address digits and 0 marks "no controller".
    static std::string BadStationAddressText(int address);

    // onlineCheck: shows the online check to the user (none: it runs at once).
    DocumentLink(ConfigDocument& document, Clock& clock, OnlineCheckRunner onlineCheck = {});

    void SetStatusSink(StatusSink sink) { status_ = std::move(sink); }
    void SetNetworkFactory(NetworkFactory factory) { factory_ = std::move(factory); }

    // The new LinkState: 0, 1, 2 or 4.
    int Connect(bool quick, bool checkOnline);
    // Repeats the "HI" handshake; false (and, unless quiet, a message) when
    // the controller does not answer.
    bool EnsureOnline(bool quiet);
    // False, with nothing done, while the link is in use.
    bool ReopenLink();
    // Releases the port reference or the network protocol object; does not
    // log out.
    void Disconnect();
    // Disconnects and goes offline without a word to the controller.
    void Drop();
    // 1 done (or nothing to do), 0 failed. When the link was up and has
    // since been lost, the controller may still be in Program mode: a quick
    // connect comes first so that "LO" can reach it.
    int Logout();
    // A command found the link gone: logs out only over a link still open
    // (no redial in the middle of a failing command), then goes offline. A
    // later Go Offline or Retry Comm dials again to log out.
    void LinkLost();
    // The reply, "         NOnn" for a refusal, or nothing on a link failure
    // (reported to the user in a box with errorBox's buttons).
    std::optional<std::string> SendQuery(std::string_view command, unsigned errorBox = MB_OK);
    // The number of products the controller has configured for the arm of
    // `record` (0..5), or for all its arms (-1); 0 without a link or when a
    // question goes unanswered.
    int CountConfiguredItems(int record);

    // False, with nothing done, while a transfer or a wait uses the link.
    bool OnRetryComm();
    void OnOffline() override;
    // The Go Offline command: OnOffline, then a word to the user when a
    // logout was owed and could not be made.
    void OnGoOffline();
    // The controller answered in this session and has not accepted "LO"
    // since, while the link is down: only a redial can log it out.
    bool LogoutOwed() const;
    // The options dialog's values for this document, and what OK does with
    // them; false, with nothing changed, while the link is in use.
    CommOptions GetCommOptions() const;
    bool ApplyCommOptions(const CommOptions& options);

    // Marks the link as used by a transfer or a wait for its lifetime. While
    // any is alive the link is neither changed, dropped nor reopened from
    // outside: a command that arrives through a nested event loop must not
    // move a running transfer to another controller.
    class Use {
    public:
        explicit Use(DocumentLink& link) : link_(link) { ++link_.uses_; }
        ~Use() { --link_.uses_; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        DocumentLink& link_;
    };
    bool InUse() const { return uses_ > 0; }

    // The online check of this document's addresses through its runner;
    // true when it passed.
    bool RunOnlineCheck(bool fullCheck, bool skipLinkCheck);

    // The online check's view of the document.
    int GetArmCount() override { return document_.GetArmCount(); }
    int ArmAddress(int arm) override { return document_.ArmAddress(arm, -1); }
    int StationAddress() override { return document_.StationAddress(-1); }
    TarnProtocol* GetProtocol() override { return document_.GetProtocol(); }
    std::optional<std::string> NumPhysicalArmsText() override;
    void ShowCheckMessage(const std::string& text) override;

    ConfigDocument& Document() { return document_; }
    // The protocol object in use, kept alive for one operation: the waits
    // pump window messages, and a command run meanwhile may release the link.
    std::shared_ptr<TarnProtocol> HoldProtocol() const;

private:
    void Status(int pane, const std::string& text);
    int SetState(int state);
    std::string Describe();
    // Opens COM n with the state and protocol choice; false when it cannot.
    bool OpenPort(int n, const PortState& state);
    // "LO" and the verify poll over an open link.
    int LogoutOver(TarnProtocol& protocol);
    // A quick connect, then the logout over it.
    int RedialAndLogout();

    ConfigDocument& document_;
    Clock& clock_;
    StatusSink status_;
    NetworkFactory factory_;
    OnlineCheckRunner onlineCheck_;
    int uses_ = 0;
    // The controller answered in this session and has not accepted "LO"
    // since: it may have been left in Program mode.
    bool loggedIn_ = false;
};

}  // namespace ferrolyn
