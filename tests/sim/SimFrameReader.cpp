/*
 * Splits incoming bytes with a state machine whose state, pending frame and junk persist across
 * Feed calls, so a frame may arrive over several reads. Idle bytes before '*' or STX gather as
 * junk, emitted as a None item ahead of the next frame or at the end of the call. Finish turns the
 * pending bytes into a frame with address and text. A serial reader adds a check-byte state and
 * two tail states after each mini frame.
 */
#include "SimFrameReader.h"

#include <algorithm>

namespace ferrolyn::sim {
namespace {
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Feed applies it to a mini frame's bytes after STX through ETX.
unsigned char XorBytes(std::string_view bytes) {
    unsigned char x = 0;
    for (char c : bytes) x ^= static_cast<unsigned char>(c);
    return x;
}

void SimFrameReader::FlushJunk(std::vector<InputFrame>& out) {
    if (junk_.empty()) return;
    InputFrame j;
    j.raw = std::move(junk_);
    junk_.clear();
    out.push_back(std::move(j));
}

void SimFrameReader::Finish(Framing f, CheckVerdict check, std::vector<InputFrame>& out) {
    InputFrame fr;
    fr.framing = f;
    fr.check = check;
    fr.raw = std::move(cur_);
    cur_.clear();
    // "*07HI\r\n" gives address 7; a non-digit in either place leaves -1.
    if (fr.raw.size() >= 3 && IsDigit(fr.raw[1]) && IsDigit(fr.raw[2]))
        fr.address = (fr.raw[1] - '0') * 10 + (fr.raw[2] - '0');
    if (f == Framing::Terminal) {
        std::string_view body = std::string_view(fr.raw).substr(std::min<size_t>(3, fr.raw.size()));
        size_t cr = body.find('\r');
        if (cr == std::string_view::npos) cr = body.find('\n');
        fr.text = std::string(body.substr(0, cr));
    } else {
        size_t etx = fr.raw.find(kEtx);
        // Text starts after the two address bytes; in a short frame such as STX ETX the start
        // clamps to ETX, giving empty text.
        size_t start = std::min<size_t>(3, etx);
        fr.text = fr.raw.substr(start, etx - start);
    }
    out.push_back(std::move(fr));
}

std::vector<InputFrame> SimFrameReader::Feed(std::string_view bytes) {
    std::vector<InputFrame> out;
    for (char c : bytes) {
        switch (state_) {
        case State::Tail7F:
        case State::Tail00: {
            char want = state_ == State::Tail7F ? char(0x7F) : char(0x00);
            // A tail byte that arrives in a later Feed call becomes junk, flushed at that call's
            // end.
            if (c == want) {
                // The tool writes the tail right behind the check byte; keep it
                // with its frame when it came in the same read.
                if (!out.empty() && out.back().framing == Framing::Mini)
                    out.back().raw += c;
                else
                    junk_ += c;
                state_ = state_ == State::Tail7F ? State::Tail00 : State::Idle;
                continue;
            }
            // Any other byte ends tail matching and is handled as an Idle byte.
            state_ = State::Idle;
            [[fallthrough]];
        }
        case State::Idle:
            if (c == '*' || c == kStx) {
                FlushJunk(out);
                cur_ = c;
                state_ = c == '*' ? State::Terminal : State::Mini;
            } else {
                junk_ += c;
            }
            break;
        case State::Terminal:
            cur_ += c;
            if (c == '\n') {
                Finish(Framing::Terminal, CheckVerdict::NotApplicable, out);
                state_ = State::Idle;
            }
            break;
        case State::Mini:
            cur_ += c;
            if (c == kEtx) {
                if (miniCheck_) {
                    state_ = State::MiniCheck;
                } else {
                    Finish(Framing::Mini, CheckVerdict::NotApplicable, out);
                    state_ = State::Idle;
                }
            }
            break;
        case State::MiniCheck: {
            // Computed before the check byte is appended, so it covers address, text and ETX but
            // not STX.
            unsigned char want = XorBytes(std::string_view(cur_).substr(1));
            cur_ += c;
            Finish(Framing::Mini,
                   static_cast<unsigned char>(c) == want ? CheckVerdict::Good : CheckVerdict::Bad, out);
            state_ = State::Tail7F;
            break;
        }
        }
        // The partial frame becomes junk and the reader returns to Idle, so the next start byte
        // begins afresh.
        if (cur_.size() > kMaxFrame) {
            junk_ += cur_;
            cur_.clear();
            state_ = State::Idle;
        }
    }
    // Junk is flushed at the end of every call and never carried into the next.
    FlushJunk(out);
    return out;
}

}  // namespace ferrolyn::sim
