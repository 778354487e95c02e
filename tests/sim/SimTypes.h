#pragma once
// Plain records shared by the simulated controller's parts: what a link saw
// and sent, what the controller noticed, and the faults a test can inject.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolyn::sim {

inline constexpr uint16_t kCommandPort = 7734;

class SimError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Framing { None, Terminal, Mini };
enum class CheckVerdict { NotApplicable, Good, Bad };
enum class Direction { In, Out };
enum class LinkKind { Tcp, Serial, Ftp };  // Ftp: the file server's control connection

const char* FramingName(Framing f);
const char* CheckName(CheckVerdict c);

// One frame (or run of bytes outside any frame) that crossed a link.
struct TranscriptEntry {
    uint64_t seq = 0;
    int64_t timeMs = 0;           // since the controller was made
    LinkKind link = LinkKind::Tcp;
    int connection = 0;           // TCP connection number, or pseudo-terminal generation
    Direction dir = Direction::In;
    std::string bytes;            // raw, exactly as read or written
    int address = -1;             // -1 when the frame carried no valid address
    Framing framing = Framing::None;  // None: bytes skipped outside frames
    CheckVerdict check = CheckVerdict::NotApplicable;
    std::string text;             // command or reply text without framing
};

// Something the controller noticed: "LO", "DC1", "UF", "TOOL_BAD_CHECK",
// "FAULT" (a fault was applied; detail names it and the command), "DROP".
struct SimEvent {
    int64_t timeMs = 0;
    int address = -1;
    std::string name;
    std::string detail;
};

enum class FaultKind {
    Refuse,    // reply "NO" + number (the command is not carried out)
    Silence,   // no reply (not carried out)
    Drop,      // close the TCP connection / hang up the pseudo-terminal (not carried out)
    BadCheck,  // mini reply with a wrong check byte (terminal replies unchanged)
    NoCr,      // terminal reply ends with LF only (mini replies unchanged)
    Oversize,  // a reply text of `size` bytes (not carried out)
    Echo,      // the received frame's bytes sent back as they came (not carried out)
    Late,      // reply after delayMs
    Pace,      // reply written at `baud` (10 bits per byte)
    NoData,    // file server: 425 instead of opening the data connection
    Foreign,   // the reply goes out from station `number` first, then as usual
    Duplicate, // the reply goes out again `delayMs` after the first (the controller waits meanwhile)
    Prefix,    // a stray "OK" frame goes out just before the reply, in the same write; with
               // `number` the reply is the refusal NO`number` (and the command is not carried out)
    // The file server's data connections (LIST, RETR, STOR):
    Stall,     // `size` bytes move, then nothing, the connection held open
    Cut,       // `size` bytes are sent, then the transfer is closed as complete (226)
    NoDial,    // the 150 reply, and no data connection ever
    Endless,   // bytes without end; on a command without data, continuation lines without end (`delayMs` apart)
    Hold,      // every byte moves, then the final reply is held back until the client closes
};

const char* FaultName(FaultKind k);

struct Fault {
    FaultKind kind = FaultKind::Silence;
    std::string pattern = "*";  // glob on the command text: '*' any run, '?' one byte
    int address = -1;           // -1: every address
    int count = 1;              // commands it acts on; -1: without end
    int skip = 0;               // matching commands let through first
    int number = 0;             // Refuse (the file server: the reply code); Foreign: the other station
    int delayMs = 0;            // Late; Refuse: the refusal comes this late
    int baud = 0;               // Pace
    int size = 5000;            // Oversize, Stall, Cut

    static Fault Refuse(int number, std::string pattern = "*", int address = -1, int count = 1);
    static Fault Make(FaultKind kind, std::string pattern = "*", int address = -1, int count = 1);
    static Fault Late(int delayMs, std::string pattern = "*", int address = -1, int count = 1);
    static Fault Pace(int baud, std::string pattern = "*", int address = -1, int count = -1);
};

// Glob match used by fault patterns.
bool GlobMatch(std::string_view pattern, std::string_view text);

// The first fault of the list that `applies` to and whose pattern matches
// the command, after its skips; its count is used up (and it leaves the list
// at 0). None when no fault acts on the command.
std::optional<Fault> TakeFault(std::vector<Fault>& faults, std::string_view command,
                               const std::function<bool(const Fault&)>& applies);

}  // namespace ferrolyn::sim
