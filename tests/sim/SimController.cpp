/*
 * Simulates a controller's command set. Handle receives each command with its station address,
 * decides whether to answer, and applies any matching injected fault, which either replaces the
 * reply or marks how it is sent; Run then parses the command and answers from the table store,
 * program codes, totals, canned replies or status text. One mutex guards all state, so serving
 * threads and a test calling setters and inspectors concurrently see consistent values; Run and
 * its command helpers take no lock and rely on the caller holding it. Record keeps the frame
 * transcript, and the condition variable wakes waits on new frames or events.
 */
#include "SimController.h"

#include <algorithm>
#include <cstdio>

#include "platform/Cp1252.h"

namespace ferrolyn::sim {
namespace {

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Callers check the digits first. The value is capped at 1000000, so a long digit string cannot
// overflow; "0099" gives 99.
int ToInt(std::string_view s) {
    long v = 0;
    for (char c : s) {
        v = v * 10 + (c - '0');
        if (v > 1000000) return 1000000;
    }
    return int(v);
}

// Words separated by any run of blanks (read commands end with a blank).
std::vector<std::string_view> Words(std::string_view s) {
    // "DV a  b " gives "DV", "a", "b": runs of blanks collapse and the trailing blank adds no
    // word.
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        size_t j = s.find(' ', i);
        if (j == std::string_view::npos) j = s.size();
        if (j > i) w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

// The next word and the single blank after it; what follows stays in `rest`
// (a value may hold blanks of its own).
std::string_view NextWord(std::string_view& rest) {
    // Only one blank is consumed, so in "a  b" the word is "a" and the rest is " b".
    size_t j = rest.find(' ');
    std::string_view w = rest.substr(0, j);
    rest = j == std::string_view::npos ? std::string_view() : rest.substr(j + 1);
    return w;
}

// A stored value comes back inside a reply frame, which cannot carry these.
bool HoldsFramingBytes(std::string_view v) {
    // The explicit length of 4 makes the check cover exactly these four bytes.
    return v.find_first_of(std::string_view("\x02\x03\r\n", 4)) != std::string_view::npos;
}

// "NO%02d" pads to two digits but does not cut longer numbers: 3 gives "NO03" and 32774 gives
// "NO32774".
std::string Refusal(int n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "NO%02d", n);
    return buf;
}

// Backslashes are doubled and every non-printable byte becomes \xHH, so each transcript entry
// stays on one line and can be read back without ambiguity.
std::string Escape(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Row r holds the flags of status character r, and the name at column b is bit 1<<b of that
// character; a null entry is an unused bit.
constexpr const char* kFlagNames[16][4] = {
    {"AU", "FL", "RL", "PW"}, {"KY", "BD", "TD", "TP"}, {"SA", "SF", "ST", "AL"},
    {"PF", "TO", "DP", "DC"}, {"I3", "I2", "I1", "CE"}, {"I7", "I6", "I5", "I4"},
    {"IB", "IA", "I9", "I8"}, {"IF", "IE", "ID", "IC"}, {"IJ", "II", "IH", "IG"},
    {"IN", "IM", "IL", "IK"}, {"JD", "JC", "JB", "JA"}, {"JH", "JG", "JF", "JE"},
    {"JL", "JK", "JJ", "JI"}, {"JP", "JO", "JN", "JM"}, {"JT", "JS", "JR", "JQ"},
    {nullptr, "CD", "PD", "PP"}};

constexpr int kStatusChars = 16;

const char* LinkName(LinkKind k) {
    switch (k) {
    case LinkKind::Tcp: return "tcp";
    case LinkKind::Serial: return "serial";
    case LinkKind::Ftp: return "ftp";
    }
    return "?";
}

}  // namespace

const std::vector<StatusFlag>& StatusFlags() {
    // Built once, on first use: PP at row 15, column 3, becomes index 15 with mask 8.
    static const std::vector<StatusFlag> flags = [] {
        std::vector<StatusFlag> v;
        for (int row = 0; row < kStatusChars; ++row)
            for (int bit = 0; bit < 4; ++bit)
                if (kFlagNames[row][bit]) v.push_back({kFlagNames[row][bit], row, 1u << bit});
        return v;
    }();
    return flags;
}

SimController::SimController()
    : start_(std::chrono::steady_clock::now()),
      answering_{1, 2, 3, 4, 5, 6},
      status_(kStatusChars, char(0x40)) {
    // A plain one-arm, one-product controller without additives or recipes.
    programs_[ProgramKey("CF", 1)] = "1";
    // status_ starts as sixteen 0x40 characters with no flags set; program codes CF 001 to 013 and
    // CF 020 are seeded.
    for (int code = 2; code <= 13; ++code) programs_[ProgramKey("CF", code)] = "0";
    programs_[ProgramKey("CF", 20)] = "0";
}

std::string SimController::ProgramKey(std::string_view dir, int code) {
    char buf[16];
    // "CF" and 1 give "CF 001"; the same key is used for shared values and for per-address
    // overrides.
    std::snprintf(buf, sizeof buf, " %03d", code);
    return std::string(dir) + buf;
}

std::string SimController::LoadTemplate(const std::string& path) {
    std::lock_guard lock(mu_);
    std::string missing = store_.LoadTemplate(path);
    std::string arms;
    // The arm count replaces CF 001 only when the template holds it as plain digits.
    if (store_.Read(1, "load_arm_layout", "num_physical_arms", {}, arms) == StoreStatus::Ok && AllDigits(arms))
        programs_[ProgramKey("CF", 1)] = arms;
    return missing;
}

void SimController::DefineTable(const std::string& table, int rows, const std::vector<SimColumn>& columns) {
    std::lock_guard lock(mu_);
    store_.DefineTable(table, rows, columns);
}

void SimController::SetAnsweringAddresses(std::set<int> addresses) {
    std::lock_guard lock(mu_);
    answering_ = std::move(addresses);
}

void SimController::SetAnswersOnlyHi(bool only) {
    std::lock_guard lock(mu_);
    onlyHi_ = only;
}

std::set<int> SimController::AnsweringAddresses() const {
    std::lock_guard lock(mu_);
    return answering_;
}

SimOutcome SimController::Handle(int address, std::string_view command) {
    std::lock_guard lock(mu_);
    SimOutcome out;
    // An address outside the answering set, or any command other than HI while onlyHi_ is set,
    // gets silence before any fault is consumed.
    if (!answering_.count(address) || (onlyHi_ && command != "HI")) {
        out.action = SimOutcome::Action::Silent;
        return out;
    }
    // A fault set for address -1 matches every address.
    const auto fault = TakeFault(faults_, command, [&](const Fault& f) { return f.address == -1 || f.address == address; });
    if (fault) {
        const Fault& applied = *fault;
        events_.push_back({NowMs(), address, "FAULT", std::string(FaultName(applied.kind)) + " " + std::string(command)});
        cv_.notify_all();
        // Refuse, Silence, Drop, Echo and Oversize replace the reply outright, as does Prefix with
        // a number above zero. The other kinds only mark the outcome and fall through, so Run
        // still produces the real reply that is then changed in how it is sent.
        switch (applied.kind) {
        case FaultKind::Refuse:
            out.text = Refusal(applied.number);
            out.delayMs = applied.delayMs;  // a refusal that comes late
            return out;
        case FaultKind::Silence:
            out.action = SimOutcome::Action::Silent;
            return out;
        case FaultKind::Drop:
            out.action = SimOutcome::Action::Drop;
            return out;
        case FaultKind::Echo:
            out.action = SimOutcome::Action::Echo;
            return out;
        case FaultKind::Oversize:
            // A negative size gives an empty reply.
            out.text.assign(size_t(std::max(applied.size, 0)), 'X');
            return out;
        case FaultKind::BadCheck: out.badCheck = true; break;
        case FaultKind::NoCr: out.noCr = true; break;
        case FaultKind::Late: out.delayMs = applied.delayMs; break;
        case FaultKind::Pace: out.baud = applied.baud; break;
        // No data connections on the command link.
        case FaultKind::NoData:
        case FaultKind::Stall:
        case FaultKind::Cut:
        case FaultKind::NoDial:
        case FaultKind::Endless:
        case FaultKind::Hold: break;
        case FaultKind::Foreign: out.foreignAddress = applied.number; break;
        // A duplicate is always at least 1 ms apart.
        case FaultKind::Duplicate: out.duplicateMs = std::max(applied.delayMs, 1); break;
        case FaultKind::Prefix:
            out.strayOk = true;
            if (applied.number > 0) {
                out.text = Refusal(applied.number);
                return out;
            }
            break;
        }
    }
    out.text = Run(address, command);
    return out;
}

std::string SimController::Execute(int address, std::string_view command, bool checkLimits) {
    std::lock_guard lock(mu_);
    return Run(address, command, checkLimits);
}

std::string SimController::Run(int address, std::string_view cmd, bool checkLimits) {
    // Canned replies come first, so they override even HI.
    if (auto it = canned_.find(cmd); it != canned_.end()) return it->second;
    if (cmd == "HI") return "OK";
    if (cmd == "LO") {
        // The countdown is copied at logout, so a later SetVerifyPolls affects only later logouts,
        // and it is kept per address.
        verifyLeft_[address] = verifyPolls_;
        events_.push_back({NowMs(), address, "LO", {}});
        cv_.notify_all();
        return "OK";
    }
    if (cmd == "DC1" || cmd == "UF") {
        events_.push_back({NowMs(), address, std::string(cmd), {}});
        cv_.notify_all();
        return "OK";
    }
    if (cmd == "EQ") return PollStatus();
    std::string_view word = cmd.substr(0, cmd.find(' '));
    // Apart from the commands matched above, a third character must be a blank: "HIX" is refused
    // with 00, while "DC1" has already been handled.
    if (cmd.size() > 2 && cmd[2] != ' ') return Refusal(0);
    if (word == "DV") {
        auto w = Words(cmd);
        // Only this exact read spends the verification polls; other reads answer normally during
        // them.
        if (w.size() == 3 && w[1] == "system_config" && w[2] == "flow_rate_units") {
            auto it = verifyLeft_.find(address);
            if (it != verifyLeft_.end() && it->second > 0) {
                --it->second;
                return "VERIFYING";
            }
        }
        return ReadCommand(address, cmd, false);
    }
    if (word == "XR") return ReadCommand(address, cmd, true);
    if (word == "DC") return WriteCommand(address, cmd, false, checkLimits);
    // XW always checks limits, while DC follows the caller's checkLimits.
    if (word == "XW") return WriteCommand(address, cmd, true, true);
    if (word == "PC") return ProgramCommand(address, cmd, true);
    if (word == "PV") return ProgramCommand(address, cmd, false);
    if (word == "VT") return TotalsCommand(address, cmd);
    return Refusal(0);
}

std::string SimController::ReadCommand(int address, std::string_view cmd, bool level) {
    auto w = Words(cmd);
    if (w.size() < 3) return Refusal(0);
    int n = store_.IndexWords(w[1]);
    // The count of words must be 3 plus the table's index words: bay_config has one, so "DV
    // bay_config bay_excess 02 " has four words and a read without the index is refused with 00.
    if (n < 0 || int(w.size()) != 3 + n) return Refusal(0);
    std::vector<int> idx;
    for (int i = 0; i < n; ++i) {
        if (!AllDigits(w[3 + i])) return Refusal(0);
        idx.push_back(ToInt(w[3 + i]));
    }
    std::string value;
    StoreStatus s;
    // The data read runs first, so a bad address or index is refused even though the level itself
    // belongs to the column.
    if (level) {
        // The level belongs to the column; the indices still have to be right.
        s = store_.Read(address, w[1], w[2], idx, value);
        int lv = 0;
        if (s == StoreStatus::Ok) {
            store_.ReadLevel(w[1], w[2], lv);
            value = std::to_string(lv);
        }
    } else {
        s = store_.Read(address, w[1], w[2], idx, value);
    }
    if (s == StoreStatus::OutOfRange) return Refusal(3);
    if (s != StoreStatus::Ok) return Refusal(0);
    std::string reply;
    // The reply is rebuilt from the words with single blanks, which drops the trailing blank of
    // the request; an empty value adds nothing, giving "DV system_config site_name".
    for (size_t i = 0; i < w.size(); ++i) {
        if (i) reply += ' ';
        reply += w[i];
    }
    if (!value.empty()) reply += " " + value;
    return reply;
}

std::string SimController::WriteCommand(int address, std::string_view cmd, bool level, bool checkLimits) {
    // NextWord is used here instead of Words, so the value keeps its own blanks, as in "site_name
    // North Gate".
    std::string_view rest = cmd.size() > 3 ? cmd.substr(3) : std::string_view();
    std::string_view table = NextWord(rest);
    std::string_view column = NextWord(rest);
    int n = store_.IndexWords(table);
    if (n < 0 || !store_.Column(table, column)) return Refusal(0);
    std::vector<int> idx;
    for (int i = 0; i < n; ++i) {
        std::string_view w = NextWord(rest);
        if (!AllDigits(w)) return Refusal(0);
        idx.push_back(ToInt(w));
    }
    if (HoldsFramingBytes(rest)) return Refusal(3);
    StoreStatus s;
    if (level) {
        std::string dummy;
        s = store_.Read(address, table, column, idx, dummy);
        if (s == StoreStatus::Ok) {
            // The level must be one character from 1 to 5, so "01 4" on a table without index
            // words and "6" are both refused with 03.
            if (rest.size() != 1 || rest[0] < '1' || rest[0] > '5') return Refusal(3);
            s = store_.WriteLevel(table, column, rest[0] - '0');
        }
    } else {
        s = store_.Write(address, table, column, idx, rest, checkLimits);
    }
    if (s == StoreStatus::OutOfRange) return Refusal(3);
    if (s != StoreStatus::Ok) return Refusal(0);
    return "OK";
}

std::string SimController::ProgramCommand(int address, std::string_view cmd, bool write) {
    if (write) {
        std::string_view rest = cmd.size() > 3 ? cmd.substr(3) : std::string_view();
        std::string_view dir = NextWord(rest);
        std::string_view code = NextWord(rest);
        if (dir.empty() || !AllDigits(code)) return Refusal(0);
        if (HoldsFramingBytes(rest)) return Refusal(3);
        std::string key = ProgramKey(dir, ToInt(code));
        // An existing override for this address takes the write; otherwise the shared value
        // changes for every address that has no override.
        auto ov = programOverrides_.find(std::make_pair(address, key));
        if (ov != programOverrides_.end())
            ov->second = std::string(rest);
        else
            programs_[key] = std::string(rest);
        return "OK";
    }
    // The model-3 pull sends the value it holds after the code; it is ignored.
    auto w = Words(cmd);
    if (w.size() < 3 || !AllDigits(w[2])) return Refusal(0);
    std::string key = ProgramKey(w[1], ToInt(w[2]));
    const std::string* value = nullptr;
    if (auto ov = programOverrides_.find(std::make_pair(address, key)); ov != programOverrides_.end())
        value = &ov->second;
    else if (auto it = programs_.find(key); it != programs_.end())
        value = &it->second;
    if (!value) return Refusal(14);
    // The reply repeats the words as sent, not the padded key: "PV CF 001" answers "PV CF 001 2".
    std::string reply = "PV " + std::string(w[1]) + " " + std::string(w[2]);
    if (!value->empty()) reply += " " + *value;
    return reply;
}

std::string SimController::TotalsCommand(int address, std::string_view cmd) {
    auto w = Words(cmd);
    std::string key;
    auto numberAfter = [](std::string_view s, size_t from) { return s.size() > from && AllDigits(s.substr(from)); };
    // Two forms are taken: "A" with digits alone, such as "A01", or one of the letters R, G, N, P,
    // M followed by "P" and digits or by digits alone, such as "R P1" or "P 07".
    if (w.size() == 2 && w[1][0] == 'A' && numberAfter(w[1], 1)) {
        key = std::string(w[1]);
    } else if (w.size() == 3 && w[1].size() == 1 && std::string_view("RGNPM").find(w[1][0]) != std::string_view::npos &&
               ((w[2][0] == 'P' && numberAfter(w[2], 1)) || AllDigits(w[2]))) {
        key = std::string(w[1]) + " " + std::string(w[2]);
    } else {
        return Refusal(0);
    }
    const std::string* value = nullptr;
    // An address's own total comes before the shared one; when neither exists, the reply is
    // refusal 30.
    if (auto ov = totalOverrides_.find(std::make_pair(address, key)); ov != totalOverrides_.end())
        value = &ov->second;
    else if (auto it = totals_.find(key); it != totals_.end())
        value = &it->second;
    if (!value) return Refusal(30);
    // Every form answers with its value at the eighth character, where the
    // totals view reads it: "VT", the letter and two digits, a blank, the value.
    const int number = ToInt(key.substr(key.find_first_of("0123456789")));
    char head[24];
    std::snprintf(head, sizeof head, "VT %c%02d ", key[0], number);
    return head + *value;
}

std::string SimController::PollStatus() {
    // The status is returned as it was before the countdown: an entry scheduled for 2 polls
    // changes the text only from the third poll on.
    std::string reply = status_;
    for (auto it = statusSchedule_.begin(); it != statusSchedule_.end();) {
        // Every entry is counted down on each poll; if several reach zero together, the last one
        // in the list sets the text.
        if (--it->first <= 0) {
            status_ = it->second;
            it = statusSchedule_.erase(it);
        } else {
            ++it;
        }
    }
    return reply;
}

std::string SimController::FlagsText(const std::vector<std::string>& names) {
    std::string text(kStatusChars, char(0x40));
    for (const std::string& name : names) {
        const auto& flags = StatusFlags();
        auto it = std::find_if(flags.begin(), flags.end(), [&](const StatusFlag& f) { return name == f.name; });
        // An unknown name throws before any state is touched, since the setters call this before
        // taking the lock.
        if (it == flags.end()) throw SimError("unknown status flag " + name);
        text[size_t(it->index)] = char(static_cast<unsigned char>(text[size_t(it->index)]) | it->mask);
    }
    return text;
}

std::optional<std::string> SimController::Value(std::string_view table, std::string_view column,
                                                const std::vector<int>& indices, int address) {
    std::lock_guard lock(mu_);
    std::string v;
    if (store_.Read(address, table, column, indices, v) != StoreStatus::Ok) return std::nullopt;
    return v;
}

bool SimController::SetValue(std::string_view table, std::string_view column, const std::vector<int>& indices,
                             std::string_view value, int address) {
    std::lock_guard lock(mu_);
    // No limit check, so a test can store values that a DC command would refuse.
    return store_.Write(address, table, column, indices, value, false) == StoreStatus::Ok;
}

std::optional<int> SimController::Level(std::string_view table, std::string_view column) const {
    std::lock_guard lock(mu_);
    int lv;
    if (store_.ReadLevel(table, column, lv) != StoreStatus::Ok) return std::nullopt;
    return lv;
}

bool SimController::SetLevel(std::string_view table, std::string_view column, int level) {
    std::lock_guard lock(mu_);
    return store_.WriteLevel(table, column, level) == StoreStatus::Ok;
}

std::optional<std::string> SimController::Program(std::string_view dir, int code, int address) const {
    std::lock_guard lock(mu_);
    std::string key = ProgramKey(dir, code);
    // With address -1 only the shared value is looked up.
    if (address != -1)
        if (auto ov = programOverrides_.find(std::make_pair(address, key)); ov != programOverrides_.end())
            return ov->second;
    if (auto it = programs_.find(key); it != programs_.end()) return it->second;
    return std::nullopt;
}

void SimController::SetProgram(std::string_view dir, int code, std::string_view value, int address) {
    std::lock_guard lock(mu_);
    std::string key = ProgramKey(dir, code);
    if (address == -1)
        programs_[key] = std::string(value);
    else
        programOverrides_[std::make_pair(address, key)] = std::string(value);
}

void SimController::SetTotal(std::string_view key, std::string_view value, int address) {
    std::lock_guard lock(mu_);
    // Address -1 sets the shared total; any other address sets an override that is seen only by
    // that address.
    if (address == -1)
        totals_[std::string(key)] = std::string(value);
    else
        totalOverrides_[std::make_pair(address, std::string(key))] = std::string(value);
}

void SimController::ClearTotals() {
    std::lock_guard lock(mu_);
    totals_.clear();
    totalOverrides_.clear();
}

void SimController::SetCannedReply(std::string_view command, std::string_view reply) {
    std::lock_guard lock(mu_);
    canned_[std::string(command)] = std::string(reply);
}

void SimController::ClearCannedReplies() {
    std::lock_guard lock(mu_);
    canned_.clear();
}

void SimController::SetVerifyPolls(int polls) {
    std::lock_guard lock(mu_);
    // A negative count is stored as 0, which makes later logouts give no VERIFYING replies.
    verifyPolls_ = std::max(polls, 0);
}

void SimController::SetStatusFlags(const std::vector<std::string>& names) {
    std::string text = FlagsText(names);
    std::lock_guard lock(mu_);
    status_ = text;
}

void SimController::SetStatusText(std::string_view text) {
    std::lock_guard lock(mu_);
    status_ = std::string(text);
}

std::string SimController::StatusText() const {
    std::lock_guard lock(mu_);
    return status_;
}

void SimController::ScheduleStatusFlags(int polls, const std::vector<std::string>& names) {
    std::string text = FlagsText(names);
    std::lock_guard lock(mu_);
    // A count of zero or less applies the flags at once, without waiting for a poll.
    if (polls <= 0)
        status_ = text;
    else
        statusSchedule_.emplace_back(polls, text);
}

void SimController::AddFault(const Fault& fault) {
    std::lock_guard lock(mu_);
    // A fault with a count of 0 would never apply, so it is not added.
    if (fault.count != 0) faults_.push_back(fault);
}

void SimController::ClearFaults() {
    std::lock_guard lock(mu_);
    faults_.clear();
}

size_t SimController::ActiveFaults() const {
    std::lock_guard lock(mu_);
    return faults_.size();
}

int64_t SimController::NowMs() const {
    // Milliseconds since the controller was constructed, not wall-clock time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

void SimController::Record(TranscriptEntry entry) {
    std::lock_guard lock(mu_);
    // The sequence number and time are taken under the lock, so they grow in the same order as the
    // transcript.
    entry.seq = ++seq_;
    entry.timeMs = NowMs();
    // framesIn_ counts every framed inbound entry since the last clear, including entries trimmed
    // by the limit, which keeps WaitForFramesIn from depending on the limit.
    if (entry.dir == Direction::In && entry.framing != Framing::None) ++framesIn_;
    transcript_.push_back(std::move(entry));
    // A limit of 0 leaves the transcript unbounded; otherwise the oldest entries go first.
    if (transcriptLimit_ > 0)
        while (transcript_.size() > transcriptLimit_) transcript_.pop_front();
    cv_.notify_all();
}

std::vector<TranscriptEntry> SimController::Transcript() const {
    std::lock_guard lock(mu_);
    return {transcript_.begin(), transcript_.end()};
}

void SimController::SetTranscriptLimit(size_t entries) {
    std::lock_guard lock(mu_);
    transcriptLimit_ = entries;
    if (transcriptLimit_ > 0)
        while (transcript_.size() > transcriptLimit_) transcript_.pop_front();
}

std::vector<TranscriptEntry> SimController::Frames(Direction dir) const {
    std::lock_guard lock(mu_);
    std::vector<TranscriptEntry> out;
    for (const auto& e : transcript_)
        if (e.dir == dir && e.framing != Framing::None) out.push_back(e);
    return out;
}

void SimController::ClearTranscript() {
    std::lock_guard lock(mu_);
    transcript_.clear();
    events_.clear();
    // Events are cleared too, and the inbound count restarts at 0.
    framesIn_ = 0;
}

void SimController::AddEvent(int address, std::string name, std::string detail) {
    std::lock_guard lock(mu_);
    events_.push_back({NowMs(), address, std::move(name), std::move(detail)});
    cv_.notify_all();
}

std::vector<SimEvent> SimController::Events() const {
    std::lock_guard lock(mu_);
    return events_;
}

size_t SimController::CountEvents(std::string_view name) const {
    std::lock_guard lock(mu_);
    return size_t(std::count_if(events_.begin(), events_.end(), [&](const SimEvent& e) { return e.name == name; }));
}

bool SimController::WaitForFramesIn(size_t count, int timeoutMs) const {
    std::unique_lock lock(mu_);
    // Returns true as soon as the count is reached and false on timeout; the predicate makes
    // spurious wakes harmless.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return framesIn_ >= count; });
}

bool SimController::WaitForEvent(std::string_view name, int timeoutMs) const {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::any_of(events_.begin(), events_.end(), [&](const SimEvent& e) { return e.name == name; });
    });
}

void SimController::WriteStore(std::ostream& out) {
    std::lock_guard lock(mu_);
    for (int a : answering_) store_.TouchAddress(a);
    store_.Dump(out);
    // Values are stored as CP-1252 and converted to UTF-8 for the text dump.
    for (const auto& [key, value] : programs_) out << "PC " << key << ' ' << Cp1252ToUtf8(value) << '\n';
    char prefix[16];
    for (const auto& [ak, value] : programOverrides_) {
        // An override line starts with its two-digit address, such as "@02 ", ahead of the same
        // form as a shared line.
        std::snprintf(prefix, sizeof prefix, "@%02d ", ak.first);
        out << prefix << "PC " << ak.second << ' ' << Cp1252ToUtf8(value) << '\n';
    }
    for (const auto& [key, value] : totals_) out << "total " << key << ' ' << Cp1252ToUtf8(value) << '\n';
    for (const auto& [ak, value] : totalOverrides_) {
        std::snprintf(prefix, sizeof prefix, "@%02d ", ak.first);
        out << prefix << "total " << ak.second << ' ' << Cp1252ToUtf8(value) << '\n';
    }
}

void SimController::WriteTranscript(std::ostream& out) const {
    std::lock_guard lock(mu_);
    for (const auto& e : transcript_) {
        char head[96];
        char addr[16] = "--";
        // An address below 0 is written as "--".
        if (e.address >= 0) std::snprintf(addr, sizeof addr, "%02d", e.address);
        // Each line holds the sequence number, time, link#connection, direction, @address, framing
        // (or "line" for FTP), check verdict and the escaped bytes.
        std::snprintf(head, sizeof head, "%llu %lld %s#%d %s @%s %s %s ", (unsigned long long)e.seq,
                      (long long)e.timeMs, LinkName(e.link), e.connection,
                      e.dir == Direction::In ? "in" : "out", addr,
                      e.link == LinkKind::Ftp ? "line" : FramingName(e.framing), CheckName(e.check));
        out << head << Escape(e.bytes) << '\n';
    }
    for (const auto& ev : events_) {
        char addr[16] = "--";
        if (ev.address >= 0) std::snprintf(addr, sizeof addr, "%02d", ev.address);
        out << "EVENT " << ev.timeMs << " @" << addr << ' ' << ev.name;
        if (!ev.detail.empty()) out << ' ' << Escape(ev.detail);
        out << '\n';
    }
}

}  // namespace ferrolyn::sim
