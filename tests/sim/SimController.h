#pragma once
// The simulated controller's state and command interpreter: the parameter
// store, the program-code and totals stores, status flags, the answering
// addresses, injected faults, the transcript and the recorded events. Every
// public operation is thread-safe; the transports of SimServer call Handle
// from their own threads while a test inspects and changes the state.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "SimParamStore.h"
#include "SimTypes.h"

namespace ferrolyn::sim {

// What a transport does with one command frame.
struct SimOutcome {
    enum class Action { Reply, Silent, Drop, Echo };
    Action action = Action::Reply;
    std::string text;      // reply text without framing
    bool badCheck = false; // mini: send a wrong check byte
    bool noCr = false;     // terminal: leave out the CR
    int delayMs = 0;       // wait before the reply
    int baud = 0;          // write the reply at this rate (0: at once)
    int foreignAddress = 0; // also send the reply from this station first (0: no)
    int duplicateMs = 0;   // send the reply again this long after the first (0: no)
    bool strayOk = false;  // an "OK" frame just before the reply, in the same write
};

class SimController {
public:
    SimController();

    // Seeds the parameter store from a template database (see SimParamStore).
    // Returns what the template lacked ("" when complete); throws SimError
    // when the file cannot be opened. Also seeds the program-code store.
    std::string LoadTemplate(const std::string& path);
    // Adds a table by hand (tests that need no template).
    void DefineTable(const std::string& table, int rows, const std::vector<SimColumn>& columns);

    // --- addresses (default 1 to 6) ---
    void SetAnsweringAddresses(std::set<int> addresses);
    // Answer "HI" and nothing else (every other command goes unanswered).
    void SetAnswersOnlyHi(bool only);
    std::set<int> AnsweringAddresses() const;

    // --- the command interpreter ---
    // For transports: applies the answering addresses and the faults.
    SimOutcome Handle(int address, std::string_view command);
    // Runs a command directly (no faults, any address, nothing recorded);
    // the reply text. For setting up state the way the tool would;
    // checkLimits false lets "DC" store values outside the dictionary's limits.
    std::string Execute(int address, std::string_view command, bool checkLimits = true);

    // --- stores (values are Windows-1252 bytes, as on the wire) ---
    std::optional<std::string> Value(std::string_view table, std::string_view column,
                                     const std::vector<int>& indices = {}, int address = 1);
    // Sets a value without the dictionary's limits; false for an unknown name or index.
    bool SetValue(std::string_view table, std::string_view column, const std::vector<int>& indices,
                  std::string_view value, int address = 1);
    std::optional<int> Level(std::string_view table, std::string_view column) const;
    bool SetLevel(std::string_view table, std::string_view column, int level);
    // Program codes ("PC"/"PV"): dir such as "CF", "P1", "05"; address -1 is
    // the shared store, any other address an override for that address.
    std::optional<std::string> Program(std::string_view dir, int code, int address = -1) const;
    void SetProgram(std::string_view dir, int code, std::string_view value, int address = -1);
    // Totals ("VT"): key as the command carries it after "VT ": "R P1",
    // "A01", "G 05". Address -1 is shared. A key without a value answers NO30.
    // Replies are "VT", the letter and two digits, a blank, the value
    // ("VT R01 1500.0"), so the value always starts at the eighth character.
    void SetTotal(std::string_view key, std::string_view value, int address = -1);
    void ClearTotals();
    // A fixed reply for a command text (checked before the built-in commands).
    void SetCannedReply(std::string_view command, std::string_view reply);
    void ClearCannedReplies();
    // Polls of "DV system_config flow_rate_units" answered "VERIFYING" after each "LO".
    void SetVerifyPolls(int polls);
    // Status flags of "EQ" by their two-letter names; throws SimError for an unknown name.
    void SetStatusFlags(const std::vector<std::string>& names);
    void SetStatusText(std::string_view sixteenChars);
    std::string StatusText() const;
    // After `polls` further "EQ" polls the flags become `names`.
    void ScheduleStatusFlags(int polls, const std::vector<std::string>& names);

    // --- faults ---
    void AddFault(const Fault& fault);
    void ClearFaults();
    size_t ActiveFaults() const;

    // --- transcript and events ---
    void Record(TranscriptEntry entry);  // seq and time are filled in
    std::vector<TranscriptEntry> Transcript() const;
    // Framed entries of one direction (junk left out).
    std::vector<TranscriptEntry> Frames(Direction dir) const;
    void ClearTranscript();
    // Oldest entries give way beyond this many (default 500000), so long
    // benchmark runs keep their memory bounded; 0 keeps everything.
    void SetTranscriptLimit(size_t entries);
    void AddEvent(int address, std::string name, std::string detail = {});
    std::vector<SimEvent> Events() const;
    size_t CountEvents(std::string_view name) const;
    // Wait until this many frames have come in in total / an event of the
    // name has been recorded; false on time-out.
    bool WaitForFramesIn(size_t count, int timeoutMs) const;
    bool WaitForEvent(std::string_view name, int timeoutMs) const;

    void WriteStore(std::ostream& out);
    void WriteTranscript(std::ostream& out) const;
    int64_t NowMs() const;

private:
    std::string Run(int address, std::string_view command, bool checkLimits = true);
    std::string ReadCommand(int address, std::string_view command, bool level);
    std::string WriteCommand(int address, std::string_view command, bool level, bool checkLimits);
    std::string ProgramCommand(int address, std::string_view command, bool write);
    std::string TotalsCommand(int address, std::string_view command);
    std::string PollStatus();
    static std::string FlagsText(const std::vector<std::string>& names);
    static std::string ProgramKey(std::string_view dir, int code);

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::chrono::steady_clock::time_point start_;
    SimParamStore store_;
    std::set<int> answering_;
    bool onlyHi_ = false;
    std::map<std::string, std::string, std::less<>> programs_;
    std::map<std::pair<int, std::string>, std::string, std::less<>> programOverrides_;
    std::map<std::string, std::string, std::less<>> totals_;
    std::map<std::pair<int, std::string>, std::string, std::less<>> totalOverrides_;
    std::map<std::string, std::string, std::less<>> canned_;
    int verifyPolls_ = 0;
    std::map<int, int> verifyLeft_;
    std::string status_;
    std::vector<std::pair<int, std::string>> statusSchedule_;
    std::vector<Fault> faults_;
    std::deque<TranscriptEntry> transcript_;
    size_t transcriptLimit_ = 500000;
    std::vector<SimEvent> events_;
    uint64_t seq_ = 0;
    size_t framesIn_ = 0;
};

// Name, character index and mask of the "EQ" status flags.
struct StatusFlag {
    const char* name;
    int index;
    unsigned mask;
};
const std::vector<StatusFlag>& StatusFlags();

}  // namespace ferrolyn::sim
