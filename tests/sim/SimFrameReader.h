#pragma once
// Cuts the bytes a link delivers into command frames. The framing is chosen
// per frame by its first byte: '*' terminal (ends at LF), STX mini (ends at
// ETX; on a serial line a check byte follows, then 0x7F 0x00). Anything
// before a start byte is handed back as junk.
#include <string>
#include <string_view>
#include <vector>

#include "SimTypes.h"

namespace ferrolyn::sim {

struct InputFrame {
    Framing framing = Framing::None;  // None: junk
    std::string raw;
    int address = -1;                 // the two digits after the start byte, when both are digits
    std::string text;                 // command text (terminal: cut at the first CR)
    CheckVerdict check = CheckVerdict::NotApplicable;
};

class SimFrameReader {
public:
    // A frame that grows past this without its end is dropped as junk.
    static constexpr size_t kMaxFrame = 8192;

    explicit SimFrameReader(bool miniCheckByte) : miniCheck_(miniCheckByte) {}

    std::vector<InputFrame> Feed(std::string_view bytes);
    // Bytes of a frame begun but not yet ended.
    const std::string& Pending() const { return cur_; }

private:
    enum class State { Idle, Terminal, Mini, MiniCheck, Tail7F, Tail00 };
    void FlushJunk(std::vector<InputFrame>& out);
    void Finish(Framing f, CheckVerdict check, std::vector<InputFrame>& out);

    bool miniCheck_;
    State state_ = State::Idle;
    std::string cur_;
    std::string junk_;
};

// XOR of every byte, as the mini framing's check byte.
unsigned char XorBytes(std::string_view bytes);

}  // namespace ferrolyn::sim
