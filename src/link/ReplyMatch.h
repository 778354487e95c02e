#pragma once
// Whether a reply text answers the command that was sent. Controllers answer
// in order, but a reply that arrives after its command timed out would
// otherwise be read as the answer to the next command: reads that echo
// their command's words are matched on those words; a write takes any text
// that cannot belong to another command as its answer.
#include <string_view>

namespace ferrolyn {

enum class ReplyFit {
    kAnswer,  // the answer to this command
    kStale,   // belongs to another command: skip it and keep waiting
};

// How strictly a reply must show that it answers its command.
enum class ReplyRule {
    kOwn,        // a read's reply echoes its words
    kOwnOrEcho,  // also the line repeating the command back (to tell the user of an echoing line)
    kOwnOrBare,  // a read may also be answered by a text that echoes no read at all
};

// `reply` is the text after the address digits, not a refusal ("NO" and a
// number answers every command).
ReplyFit MatchReply(std::string_view command, std::string_view reply, ReplyRule rule = ReplyRule::kOwn);

}  // namespace ferrolyn
