#include "link/ReplyMatch.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace ferrolyn {

namespace {

std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

// The first `count` blank-separated words of a command, as one text; all of
// them when count is negative. Trailing blanks are not part of the words.
std::string_view LeadingWords(std::string_view text, int count) {
    std::size_t end = 0;
    int words = 0;
    std::size_t pos = 0;
    while (pos < text.size() && (count < 0 || words < count)) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        std::size_t stop = text.find(' ', pos);
        if (stop == std::string_view::npos) stop = text.size();
        end = stop;
        pos = stop;
        ++words;
    }
    return text.substr(0, end);
}

// "VT" and the total's letter and number as the controller echoes them.
std::string TotalEcho(std::string_view command) {
    std::string_view rest = command.substr(std::min<std::size_t>(command.size(), 3));
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) return std::string(command);
    unsigned number = 0;
    bool digits = false;
    for (char c : rest.substr(1)) {
        if (c < '0' || c > '9') continue;
        digits = true;
        number = number * 10 + static_cast<unsigned>(c - '0');
        if (number > 9999) return std::string(command);
    }
    if (!digits) return std::string(command);
    char echo[24];
    std::snprintf(echo, sizeof echo, "VT %c%02u", rest.front(), number);
    return echo;
}

bool IsEchoingRead(std::string_view word) { return word == "DV" || word == "XR" || word == "PV" || word == "VT"; }

}  // namespace

ReplyFit MatchReply(std::string_view command, std::string_view reply, ReplyRule rule) {
    if (rule == ReplyRule::kOwnOrEcho && reply == command) return ReplyFit::kAnswer;
    const std::string_view word = FirstWord(command);
    if (word == "DC" || word == "XW" || word == "PC") {
        // Controllers differ in what they say for "stored", so every text but
        // a refusal counts: only a read's echo (a late answer to an earlier
        // read) or the line repeating this very command cannot be its answer.
        const bool stale = IsEchoingRead(FirstWord(reply)) || reply == command;
        return stale ? ReplyFit::kStale : ReplyFit::kAnswer;
    }
    if (word == "HI") return reply == "HI" ? ReplyFit::kStale : ReplyFit::kAnswer;
    if (!IsEchoingRead(word)) return ReplyFit::kAnswer;
    // A controller that has no value to give may answer a read with nothing
    // at all: that is its answer (holding no value), not a reason to wait
    // out the deadline. Totals are read only by their echo.
    if (reply.empty() && word != "VT") return ReplyFit::kAnswer;
    if (rule == ReplyRule::kOwnOrBare && !IsEchoingRead(FirstWord(reply))) return ReplyFit::kAnswer;
    // "PV dir code value" echoes the directory and program code only; a
    // total ("VT A01", "VT R P1", "VT G 3") may also come back as "VT", its
    // letter and its number in two digits; the other reads echo every word
    // they were sent with.
    const auto echoes = [reply](std::string_view echo) {
        return reply.substr(0, echo.size()) == echo && (reply.size() == echo.size() || reply[echo.size()] == ' ');
    };
    if (word == "VT" && echoes(TotalEcho(command))) return ReplyFit::kAnswer;
    return echoes(LeadingWords(command, word == "PV" ? 3 : -1)) ? ReplyFit::kAnswer : ReplyFit::kStale;
}

}  // namespace ferrolyn
