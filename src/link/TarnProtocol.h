#pragma once
// The controller's command protocol: what both framings share, the refusal
// number of the last "NO" reply and the communication log header.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "link/ComProtocol.h"
#include "link/ReplyMatch.h"

namespace ferrolyn {

class TarnProtocol : public ComProtocol {
public:
    // 0 terminal framing, 1 minicomputer framing.
    int GetMode() const { return mode_; }
    // The refusal number of the last "NO" reply (or the status word of the
    // last binary reply).
    int GetErrorNumber() const { return errorNumber_; }
    std::string GetReplyText() const;

    // The text the caller shows about the last failure: for a refusal
    // (status 8) "<context> - <reply text>", context defaulting to
    // "Command Rejected - "; for any other status the stream's text, without
    // the context.
    std::string ErrorText(std::string_view context = {}) const;

    // Writes the header that starts each protocol object's part of the
    // communication log (nothing while logging is off).
    static void WriteLogHeader();

    // Transact's result when the command could not be written.
    static constexpr int kNotSent = -1;
    // Consecutive unanswered exchanges after which the controller counts as gone.
    static constexpr int kMaxUnanswered = 3;
    // Input must stay quiet this long before a resynchronisation goes on.
    static constexpr int kQuietMs = 250;
    static constexpr int kMaxDrainMs = 3000;

    // Sends one command and waits for the reply that answers it: a reply
    // that belongs to another command is skipped until the reply deadline.
    // After a time-out or a protocol error the link is brought back in step
    // before returning: input is drained until quiet and "HI" is sent until
    // answered. When the controller stays silent through kMaxUnanswered
    // exchanges the link is given up (LinkSilent(); a network connection is
    // closed). 0 with the reply, a status, or kNotSent. `rule` says which
    // replies can answer the command.
    int Transact(std::string_view command, std::string& reply, ReplyRule rule = ReplyRule::kOwn);
    // The controller stopped answering and the link was given up.
    bool LinkSilent() const { return silent_; }

protected:
    TarnProtocol(std::unique_ptr<ComStream> stream, int mode, int address);

    // Receive with the wait's deadline already taken, so that an exchange
    // reads the clock once. A framing that skips no replies of its own
    // needs no deadline.
    virtual int ReceiveUntil(std::string& reply, int64_t /*deadlineMs*/) { return Receive(reply); }

    int errorNumber_ = 0;
    int mode_;

private:
    // Receives until the reply answers `command` or the deadline passes.
    int AwaitAnswer(std::string_view command, std::string& reply, ReplyRule rule = ReplyRule::kOwn);
    // Drain, then "HI" until answered; false when the link was given up or
    // could not carry the "HI". `failure` is the command's own status.
    bool Resync(int unanswered, int failure);
    // The controller is gone: LinkSilent() from now on, a network
    // connection closed.
    void GiveUp(int status);
    void DrainUntilQuiet();

    bool silent_ = false;
    // Kept between exchanges: a reply then needs no allocation.
    std::string answer_;
};

// The date line of the log header, "%A %B %d, %Y - %H:%M:%S" in local time
// with English names whatever the locale.
std::string FormatLogDate(std::time_t when);

}  // namespace ferrolyn
