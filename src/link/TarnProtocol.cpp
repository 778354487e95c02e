#include "link/TarnProtocol.h"

#include <locale.h>
#include <algorithm>
#include <time.h>

#include "link/ReplyMatch.h"
#include "link/ReplyText.h"
#include "base/CommLog.h"

namespace ferrolyn {

TarnProtocol::TarnProtocol(std::unique_ptr<ComStream> stream, int mode, int address)
    : ComProtocol(std::move(stream), address), mode_(mode) {
    WriteLogHeader();
}

std::string TarnProtocol::GetReplyText() const { return ReplyTextFor(errorNumber_); }

std::string TarnProtocol::ErrorText(std::string_view context) const {
    if (GetStatus() == kCommRejected) {
        std::string text(context.empty() ? std::string_view("Command Rejected - ") : context);
        text += " - ";
        text += GetReplyText();
        return text;
    }
    return stream_->ErrorText();
}

int TarnProtocol::AwaitAnswer(std::string_view command, std::string& reply, ReplyRule rule) {
    Clock& clock = stream_->GetClock();
    const int64_t sent = clock.NowMs();
    // The controller has the command only once it has left the line.
    const int64_t deadline = sent + stream_->ReplyTimeoutMs() + stream_->LineTimeMs(frame_.size());
    for (;;) {
        const int status = ReceiveUntil(answer_, deadline);
        if (status != kCommOk) {
            if (status == kCommRejected) lastAnswerMs_ = clock.NowMs() - sent;
            return status;
        }
        switch (MatchReply(command, answer_, rule)) {
        case ReplyFit::kAnswer:
            reply.swap(answer_);
            lastAnswerMs_ = clock.NowMs() - sent;
            return kCommOk;
        case ReplyFit::kStale:
            // The line repeating the command is an echoing line; anything
            // else answers a command that was answered already.
            if (answer_ != command) NoteUnasked();
            break;
        }
        if (clock.NowMs() >= deadline) {
            stream_->SetStatus(kCommTimeout);
            return kCommTimeout;
        }
    }
}

bool TarnProtocol::DrainUntilQuiet(int64_t quietMs) {
    Clock& clock = stream_->GetClock();
    const int64_t start = clock.NowMs();
    int64_t quietSince = start;
    bool any = false;
    const int64_t nap = std::clamp<int64_t>(quietMs / 4, 1, 25);
    for (;;) {
        // A peer that holds a small frame back until its last one is
        // acknowledged (Nagle) would otherwise keep it for as long as our
        // acknowledgement is delayed.
        stream_->AcknowledgeNow();
        const int64_t now = clock.NowMs();
        if (stream_->DiscardInput() > 0) {
            quietSince = now;
            any = true;
        }
        if (now - quietSince >= quietMs || now - start >= quietMs + kMaxDrainMs) return any;
        clock.Pump();
        clock.SleepMs(nap);
    }
}

namespace {

// An exchange that got no usable answer: nothing in time, a garbled frame,
// or a port that failed (a serial line hung up reads as an error, not as
// silence).
bool Unanswered(int status) {
    return status == kCommTimeout || status == kCommProtocolError || status == kCommReceiveError;
}

}  // namespace

void TarnProtocol::GiveUp(int status) {
    silent_ = true;
    if (stream_->IsNetwork()) stream_->Close();
    stream_->SetStatus(status);
}

bool TarnProtocol::Resync(int failure) {
    std::string reply;
    bool refusedOnce = false;
    for (;;) {
        // A reply that missed its deadline may still be on the way, and one
        // that came after the "HI" would pass for its answer: the line must
        // first stay quiet for as long as a reply may take. What comes
        // meanwhile is the late answer of the command that timed out.
        DrainUntilQuiet(stream_->ReplyTimeoutMs());
        if (!IsOpen() || !Send("HI")) {
            // A line that cannot carry "HI" cannot carry the next command.
            GiveUp(failure);
            return false;
        }
        const int status = AwaitAnswer("HI", reply);
        // A refusal answers any command, so the first one may still be the
        // late refusal of the command that timed out: only a second "HI"
        // shows that the line is in step.
        if (status == kCommRejected && !refusedOnce) {
            refusedOnce = true;
            continue;
        }
        if (status == kCommOk || status == kCommRejected) {
            // A frame after the answer shows that the answer taken was not
            // the "HI"'s own.
            if (DrainUntilQuiet(kQuietMs)) NoteUnasked();
            return true;
        }
        if (!Unanswered(status)) {
            if (status == kCommDropped) GiveUp(status);
            return false;
        }
        if (++unansweredRun_ >= kMaxUnanswered) {
            GiveUp(status);
            return false;
        }
    }
}

int TarnProtocol::Transact(std::string_view command, std::string& reply, ReplyRule rule) {
    silent_ = false;
    if (!Send(command)) return kNotSent;
    const int status = AwaitAnswer(command, reply, rule);
    if (!Unanswered(status)) {
        // Only a command's own answer counts: a controller that answers
        // "HI" and nothing else is still gone.
        if (status == kCommOk || status == kCommRejected) unansweredRun_ = 0;
        return status;
    }
    if (++unansweredRun_ >= kMaxUnanswered) {
        GiveUp(status);
        return status;
    }
    // Keep the command's own failure for the caller's report.
    if (Resync(status)) stream_->SetStatus(status);
    return status;
}

void TarnProtocol::Settle() {
    if (!IsOpen() || silent_) return;
    // A reply answering the command before it arrives about one answer
    // time after the last command was sent.
    const int64_t quiet =
        std::clamp<int64_t>(2 * lastAnswerMs_, kSettleMinMs, std::max<int64_t>(kSettleMinMs, stream_->ReplyTimeoutMs()));
    if (DrainUntilQuiet(quiet)) NoteUnasked();
}

std::string FormatLogDate(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[128];
    std::size_t n = 0;
    if (locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr)) {
        n = ::strftime_l(text, sizeof text, "%A %B %d, %Y - %H:%M:%S", &local, c);
        ::freelocale(c);
    }
    return std::string(text, n);
}

void TarnProtocol::WriteLogHeader() {
    CommLog& log = CommLog::Instance();
    if (!log.LoggingOn()) return;
    const std::string rule(52, '-');
    log.Write("\r\n" + rule + "\r\n" + FormatLogDate(std::time(nullptr)) + "\r\n" + rule + "\r\n");
}

}  // namespace ferrolyn
