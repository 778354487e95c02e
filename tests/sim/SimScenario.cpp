/*
 * Applies a scenario text to a SimController and, for ftp- lines, to an optional SimFileStore.
 * Each line loses its CR and leading blanks, is skipped when blank or starting with '#', is turned
 * into CP1252, and may begin with "@NN" to name an address. The first word picks a directive:
 * file-server words, controller setters, or otherwise a command run through the controller that
 * must answer OK. The baud setting is returned in ScenarioSettings, not applied, and any SimError
 * is rethrown with the line number.
 */
#include "SimScenario.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Cp1252.h"

namespace ferrolyn::sim {
namespace {

// The whole text must be a decimal int: "12" and "-3" pass, while "", "1x" and "+1" throw.
int Number(std::string_view s) {
    int v = 0;
    const char* e = s.data() + s.size();
    auto r = std::from_chars(s.data(), e, v);
    if (r.ec != std::errc() || r.ptr != e) throw SimError("not a number: " + std::string(s));
    return v;
}

// Splits on runs of whitespace, so no word is ever empty.
std::vector<std::string> Split(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

std::string AfterWords(const std::string& line, size_t n) {
    // The text after n blank-separated words and the single blank behind them.
    size_t i = 0;
    for (size_t k = 0; k < n; ++k) {
        while (i < line.size() && line[i] == ' ') ++i;
        while (i < line.size() && line[i] != ' ') ++i;
    }
    // Leading blanks before each word are skipped, but only one blank after the last word is
    // dropped: AfterWords("fault refuse 6", 1) gives "refuse 6".
    if (i < line.size()) ++i;
    return line.substr(std::min(i, line.size()));
}

// " : " separates the spec from the pattern, which is "*" without it; "refuse 6 address=2 : HI"
// gives Refuse, number 6, address 2, pattern HI.
Fault ParseFault(const std::string& rest) {
    std::string spec = rest;
    std::string pattern = "*";
    if (size_t colon = rest.find(" : "); colon != std::string::npos) {
        spec = rest.substr(0, colon);
        pattern = rest.substr(colon + 3);
    }
    auto w = Split(spec);
    if (w.empty()) throw SimError("fault without a kind");
    Fault f;
    f.pattern = pattern;
    size_t i = 1;
    // Takes the next word as the number a kind requires, throwing when none is left.
    auto arg = [&]() {
        if (i >= w.size()) throw SimError("fault " + w[0] + " needs a number");
        return Number(w[i++]);
    };
    const std::string& k = w[0];
    // The number after prefix is optional: it is taken only when the next word has no '=',
    // otherwise it is 0.
    if (k == "refuse") { f.kind = FaultKind::Refuse; f.number = arg(); }
    else if (k == "silence") f.kind = FaultKind::Silence;
    else if (k == "drop") f.kind = FaultKind::Drop;
    else if (k == "badcheck") f.kind = FaultKind::BadCheck;
    else if (k == "nocr") f.kind = FaultKind::NoCr;
    else if (k == "oversize") f.kind = FaultKind::Oversize;
    else if (k == "echo") f.kind = FaultKind::Echo;
    else if (k == "late") { f.kind = FaultKind::Late; f.delayMs = arg(); }
    else if (k == "pace") { f.kind = FaultKind::Pace; f.baud = arg(); }
    else if (k == "nodata") f.kind = FaultKind::NoData;
    else if (k == "foreign") { f.kind = FaultKind::Foreign; f.number = arg(); }
    else if (k == "duplicate") { f.kind = FaultKind::Duplicate; f.delayMs = arg(); }
    else if (k == "prefix") { f.kind = FaultKind::Prefix; f.number = i < w.size() && w[i].find('=') == std::string::npos ? arg() : 0; }
    else if (k == "stall") f.kind = FaultKind::Stall;
    else if (k == "cut") f.kind = FaultKind::Cut;
    else if (k == "nodial") f.kind = FaultKind::NoDial;
    else if (k == "endless") f.kind = FaultKind::Endless;
    else if (k == "hold") f.kind = FaultKind::Hold;
    else throw SimError("unknown fault " + k);
    // Every remaining word must be key=value; delay is applied after the kind, so it overrides a
    // delay given to late or duplicate.
    for (; i < w.size(); ++i) {
        size_t eq = w[i].find('=');
        if (eq == std::string::npos) throw SimError("expected key=value: " + w[i]);
        std::string key = w[i].substr(0, eq);
        int v = Number(std::string_view(w[i]).substr(eq + 1));
        if (key == "address") f.address = v;
        else if (key == "count") f.count = v;
        else if (key == "skip") f.skip = v;
        else if (key == "size") f.size = v;
        else if (key == "delay") f.delayMs = v;
        else throw SimError("unknown fault setting " + key);
    }
    return f;
}

std::string Unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'r') {
            out += '\r';
        } else if (c == 'n') {
            out += '\n';
        } else if (c == 'x') {
            unsigned v = 0;
            const char* end = s.data() + std::min(s.size(), i + 3);
            auto r = std::from_chars(s.data() + i + 1, end, v, 16);
            // The parse must stop exactly two digits in: "\x0D" gives byte 0x0D, while "\x4" at
            // the end or "\x4G" throws.
            if (r.ec != std::errc() || r.ptr != s.data() + i + 3) throw SimError("bad \\x escape");
            out += char(v);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// "HEAD : TEXT": the head and the text.
std::pair<std::string, std::string> SplitColon(const std::string& rest) {
    size_t colon = rest.find(" : ");
    if (colon == std::string::npos) throw SimError("expected ' : '");
    return {rest.substr(0, colon), rest.substr(colon + 3)};
}

// Bare words are flags; key=value words take a decimal number; any other word throws.
ProductionOptions ParseProductionOptions(const std::string& text) {
    ProductionOptions o;
    for (const std::string& w : Split(text)) {
        size_t eq = w.find('=');
        std::string key = w.substr(0, eq);
        if (eq == std::string::npos) {
            if (key == "never-start") o.neverStart = true;
            else if (key == "never-finish") o.neverFinish = true;
            else if (key == "keep-mark") o.keepMark = true;
            else throw SimError("unknown file server option " + w);
            continue;
        }
        int v = Number(std::string_view(w).substr(eq + 1));
        if (key == "mark-after") o.markAfterListings = v;
        else if (key == "reads") o.changingReads = v;
        else if (key == "bytes") o.producedBytes = v;
        else throw SimError("unknown file server option " + w);
    }
    return o;
}

// False when the line is not one of the file server's.
bool ApplyFileServerLine(SimFileStore* files, const std::string& d, const std::string& line) {
    // Only words starting with ftp- belong here, and this is checked before files, so a scenario
    // without a file server fails only when it uses such a line.
    if (d.rfind("ftp-", 0) != 0) return false;
    if (!files) throw SimError("no file server for " + d);
    if (d == "ftp-ignore-clear") {
        files->SetIgnoreClear(true);
    } else if (d == "ftp-no-greeting") {
        files->SetNoGreeting(true);
    } else if (d == "ftp-fault") {
        Fault f = ParseFault(AfterWords(line, 1));
        // The file server accepts only these fault kinds; any other parsed kind throws.
        if (f.kind != FaultKind::Refuse && f.kind != FaultKind::Silence && f.kind != FaultKind::Drop &&
            f.kind != FaultKind::NoData && f.kind != FaultKind::Stall && f.kind != FaultKind::Cut &&
            f.kind != FaultKind::NoDial && f.kind != FaultKind::Endless && f.kind != FaultKind::Hold)
            throw SimError("the file server has no fault " + std::string(FaultName(f.kind)));
        files->AddFault(f);
    } else {
        // The remaining ftp- lines have the form "NAME : TEXT".
        auto [head, text] = SplitColon(AfterWords(line, 1));
        if (d == "ftp-file") files->SetFile(head, Unescape(text));
        else if (d == "ftp-product") files->SetProduct(head, Unescape(text));
        else if (d == "ftp-option") files->SetProductionOptions(head, ParseProductionOptions(text));
        else throw SimError("unknown directive " + d);
    }
    return true;
}

}  // namespace

ScenarioSettings ApplyScenario(SimController& ctl, std::istream& in, SimFileStore* files) {
    ScenarioSettings settings;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Lets scenario files with CR LF line ends be read.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t first = raw.find_first_not_of(' ');
        if (first == std::string::npos || raw[first] == '#') continue;
        // Converted after trimming, so the @ prefix and the directive are parsed on CP1252 text.
        std::string line = Utf8ToCp1252(raw.substr(first));
        try {
            int address = 1;
            bool overrideAddress = false;
            // "@03 DC ..." gives address 3 and the rest of the line; "@03" alone leaves an empty
            // line, which is skipped below.
            if (line[0] == '@') {
                size_t sp = line.find(' ');
                address = Number(std::string_view(line).substr(1, sp == std::string::npos ? std::string::npos : sp - 1));
                overrideAddress = true;
                line = sp == std::string::npos ? std::string() : line.substr(sp + 1);
            }
            auto w = Split(line);
            if (w.empty()) continue;
            const std::string& d = w[0];
            // File-server lines are tried before every other directive.
            if (ApplyFileServerLine(files, d, line)) {
            } else if (d == "answer") {
                std::set<int> a;
                for (size_t i = 1; i < w.size(); ++i) a.insert(Number(w[i]));
                ctl.SetAnsweringAddresses(a);
            } else if (d == "only-hi" && w.size() == 1) {
                ctl.SetAnswersOnlyHi(true);
            } else if (d == "verify" && w.size() == 2) {
                ctl.SetVerifyPolls(Number(w[1]));
            } else if (d == "baud" && w.size() == 2) {
                settings.serialBaud = Number(w[1]);
            } else if (d == "eq") {
                ctl.SetStatusFlags(std::vector<std::string>(w.begin() + 1, w.end()));
            } else if (d == "eq-after" && w.size() >= 2) {
                ctl.ScheduleStatusFlags(Number(w[1]), std::vector<std::string>(w.begin() + 2, w.end()));
            } else if (d == "canned") {
                std::string rest = AfterWords(line, 1);
                size_t arrow = rest.find(" => ");
                if (arrow == std::string::npos) throw SimError("canned needs ' => '");
                ctl.SetCannedReply(rest.substr(0, arrow), rest.substr(arrow + 4));
            } else if (d == "fault") {
                ctl.AddFault(ParseFault(AfterWords(line, 1)));
            } else if (d == "total" && w.size() >= 2) {
                // An additive key is one word of more than one character starting with 'A': "total
                // A3 100" gives key "A3" and value "100", while "total X 5 100" gives key "X 5".
                // Without an @ prefix the address passed is -1.
                bool additive = w[1].size() > 1 && w[1][0] == 'A';
                size_t keyWords = additive ? 1 : 2;
                if (w.size() < 1 + keyWords) throw SimError("total needs a key");
                std::string key = additive ? w[1] : w[1] + " " + w[2];
                ctl.SetTotal(key, AfterWords(line, 1 + keyWords), overrideAddress ? address : -1);
            } else if (d == "XW" && w.size() >= 4) {
                // Levels are the column's, whatever indices the line carries;
                // the hidden level 6 is allowed here.
                if (!ctl.SetLevel(w[1], w[2], Number(w.back()))) throw SimError("unknown column");
            } else if (d == "PC" && w.size() >= 3) {
                // PC takes a name, a number and the rest of the line as text.
                ctl.SetProgram(w[1], Number(w[2]), AfterWords(line, 3), overrideAddress ? address : -1);
            } else {
                // Any other line runs as a command at the address (1 by default) with false as the
                // third argument, and must answer exactly "OK".
                std::string reply = ctl.Execute(address, line, false);
                if (reply != "OK") throw SimError("reply " + reply);
            }
        } catch (const SimError& e) {
            // Every SimError from a line, including those from the directives above, is rethrown
            // with its line number.
            throw SimError("scenario line " + std::to_string(lineNo) + ": " + e.what());
        }
    }
    return settings;
}

}  // namespace ferrolyn::sim
