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
    // Commands in a row left unanswered (their resynchronising "HI"s
    // included) after which the controller counts as gone, whatever "HI"
    // still gets back.
    static constexpr int kMaxUnanswered = 3;
    // After a resynchronising "HI" is answered, the line must stay quiet
    // this long for the answer to count as the "HI"'s own.
    static constexpr int kQuietMs = 250;
    // A line that never stops talking is waited for no longer than this
    // beyond the quiet it should have kept.
    static constexpr int kMaxDrainMs = 3000;
    // The shortest look for a late frame after the last exchange of a run.
    static constexpr int64_t kSettleMinMs = 50;

    // Sends one command and waits for the reply that answers it: a reply
    // that belongs to another command is skipped until the reply deadline.
    // After a time-out or a protocol error the link is brought back in step
    // before returning: the line must stay quiet for a whole reply deadline
    // (a late reply may still come), then "HI" is sent until answered. When
    // kMaxUnanswered commands in a row go unanswered, or the controller
    // stays silent through that many exchanges, the link is given up
    // (LinkSilent(); a network connection is closed). 0 with the reply, a
    // status, or kNotSent. `rule` says which replies can answer the command.
    int Transact(std::string_view command, std::string& reply, ReplyRule rule = ReplyRule::kOwn);
    // The controller stopped answering and the link was given up.
    bool LinkSilent() const { return silent_; }

    // Frames that came while no command was waiting for them: a reply sent
    // twice, one sent before another's, one that came after its "HI" was
    // answered. A tagless protocol cannot say which command a bare "OK"
    // answers, but such a frame proves that the replies taken since the
    // line was last known in step may belong to other commands. Counts up
    // for the object's life: a caller compares it before and after.
    unsigned UnaskedReplies() const { return unasked_; }
    // After the last exchange of a run: looks for frames still on the way
    // for twice the last answer's time (at least kSettleMinMs, at most a
    // reply deadline) and counts them as unasked.
    void Settle();

protected:
    TarnProtocol(std::unique_ptr<ComStream> stream, int mode, int address);

    // Receive with the wait's deadline already taken, so that an exchange
    // reads the clock once. A framing that skips no replies of its own
    // needs no deadline.
    virtual int ReceiveUntil(std::string& reply, int64_t /*deadlineMs*/) { return Receive(reply); }

    // A frame came that nothing asked for.
    void NoteUnasked() { ++unasked_; }

    int errorNumber_ = 0;
    int mode_;

private:
    // Receives until the reply answers `command` or the deadline passes.
    int AwaitAnswer(std::string_view command, std::string& reply, ReplyRule rule = ReplyRule::kOwn);
    // Quiet for a reply deadline, then "HI" until answered; false when the
    // link was given up or could not carry the "HI". `failure` is the
    // command's own status.
    bool Resync(int failure);
    // The controller is gone: LinkSilent() from now on, a network
    // connection closed.
    void GiveUp(int status);
    // Throws input away until none has come for quietMs (at most
    // kMaxDrainMs longer); true when any came.
    bool DrainUntilQuiet(int64_t quietMs);

    bool silent_ = false;
    unsigned unasked_ = 0;
    // Commands in a row without an answer of their own.
    int unansweredRun_ = 0;
    // How long the last answer took.
    int64_t lastAnswerMs_ = 0;
    // Kept between exchanges: a reply then needs no allocation.
    std::string answer_;
};

// The date line of the log header, "%A %B %d, %Y - %H:%M:%S" in local time
// with English names whatever the locale.
std::string FormatLogDate(std::time_t when);

}  // namespace ferrolyn
