/*
 * Turns the simulator's enums into the short names used in logs and transcripts, builds Fault
 * records, and picks which queued fault acts on a command. TakeFault walks the shared fault list
 * in order: it filters each entry with the caller's predicate and GlobMatch, spends skips before
 * counts, and removes a fault once a positive count is used up. Callers get a copy of the fault as
 * it stood before its count dropped.
 */
#include "SimTypes.h"

#include <utility>

namespace ferrolyn::sim {

// None, and any value outside the enum, falls through to "junk".
const char* FramingName(Framing f) {
    switch (f) {
    case Framing::Terminal: return "terminal";
    case Framing::Mini: return "mini";
    case Framing::None: break;
    }
    return "junk";
}

const char* CheckName(CheckVerdict c) {
    switch (c) {
    case CheckVerdict::Good: return "check-ok";
    case CheckVerdict::Bad: return "check-bad";
    case CheckVerdict::NotApplicable: break;
    }
    return "-";
}

const char* FaultName(FaultKind k) {
    switch (k) {
    case FaultKind::Refuse: return "refuse";
    case FaultKind::Silence: return "silence";
    case FaultKind::Drop: return "drop";
    case FaultKind::BadCheck: return "badcheck";
    case FaultKind::NoCr: return "nocr";
    case FaultKind::Oversize: return "oversize";
    case FaultKind::Echo: return "echo";
    case FaultKind::Late: return "late";
    case FaultKind::Pace: return "pace";
    case FaultKind::NoData: return "nodata";
    case FaultKind::Foreign: return "foreign";
    case FaultKind::Duplicate: return "duplicate";
    case FaultKind::Prefix: return "prefix";
    case FaultKind::Stall: return "stall";
    case FaultKind::Cut: return "cut";
    case FaultKind::NoDial: return "nodial";
    case FaultKind::Endless: return "endless";
    case FaultKind::Hold: return "hold";
    }
    return "?";
}

// Fills only the fields every kind shares. The named factories below then set the one extra field
// their kind reads.
Fault Fault::Make(FaultKind kind, std::string pattern, int address, int count) {
    Fault f;
    f.kind = kind;
    f.pattern = std::move(pattern);
    f.address = address;
    f.count = count;
    return f;
}

Fault Fault::Refuse(int number, std::string pattern, int address, int count) {
    Fault f = Make(FaultKind::Refuse, std::move(pattern), address, count);
    f.number = number;
    return f;
}

Fault Fault::Late(int delayMs, std::string pattern, int address, int count) {
    Fault f = Make(FaultKind::Late, std::move(pattern), address, count);
    f.delayMs = delayMs;
    return f;
}

Fault Fault::Pace(int baud, std::string pattern, int address, int count) {
    Fault f = Make(FaultKind::Pace, std::move(pattern), address, count);
    f.baud = baud;
    return f;
}

// Worked case: pattern "a*c" against "abcbc". The first 'c' matches at index 2, but the pattern
// ends while text remains, so the match restarts one byte after the star's mark, and it succeeds
// at the final 'c'.
bool GlobMatch(std::string_view p, std::string_view t) {
    // Iterative match with one backtrack point for the last '*'.
    size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

std::optional<Fault> TakeFault(std::vector<Fault>& faults, std::string_view command,
                               const std::function<bool(const Fault&)>& applies) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        Fault& f = *it;
        if (!applies(f) || !GlobMatch(f.pattern, command)) continue;
        // A skipped command is let through, and the fault's count stays untouched.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        Fault applied = f;
        // A count of zero or below is never decremented, so such a fault stays in the list and
        // acts on every matching command. Erasing invalidates it, which is harmless only because
        // the function returns at once.
        if (f.count > 0 && --f.count == 0) faults.erase(it);
        return applied;
    }
    return std::nullopt;
}

}  // namespace ferrolyn::sim
