#include "link/TarnProtocol.h"

#include <locale.h>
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
    const int64_t deadline = clock.NowMs() + stream_->ReplyTimeoutMs();
    for (;;) {
        const int status = ReceiveUntil(answer_, deadline);
        if (status != kCommOk) return status;
        switch (MatchReply(command, answer_, rule)) {
        case ReplyFit::kAnswer: reply.swap(answer_); return kCommOk;
        case ReplyFit::kStale: break;
        }
        if (clock.NowMs() >= deadline) {
            stream_->SetStatus(kCommTimeout);
            return kCommTimeout;
        }
    }
}

void TarnProtocol::DrainUntilQuiet() {
    Clock& clock = stream_->GetClock();
    const int64_t start = clock.NowMs();
    int64_t quietSince = start;
    for (;;) {
        const int64_t now = clock.NowMs();
        if (stream_->DiscardInput() > 0) quietSince = now;
        if (now - quietSince >= kQuietMs || now - start >= kMaxDrainMs) return;
        clock.Pump();
        clock.SleepMs(25);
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

bool TarnProtocol::Resync(int unanswered, int failure) {
    std::string reply;
    bool refusedOnce = false;
    for (;;) {
        DrainUntilQuiet();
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
            // The "HI" may have been answered by a late reply: its own
            // answer is still on the way.
            DrainUntilQuiet();
            return true;
        }
        if (!Unanswered(status)) {
            if (status == kCommDropped) GiveUp(status);
            return false;
        }
        if (++unanswered >= kMaxUnanswered) {
            GiveUp(status);
            return false;
        }
    }
}

int TarnProtocol::Transact(std::string_view command, std::string& reply, ReplyRule rule) {
    silent_ = false;
    if (!Send(command)) return kNotSent;
    const int status = AwaitAnswer(command, reply, rule);
    if (Unanswered(status)) {
        if (Resync(1, status)) {
            // Keep the command's own failure for the caller's report.
            stream_->SetStatus(status);
        }
        return status;
    }
    return status;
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
