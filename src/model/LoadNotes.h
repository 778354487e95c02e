#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace ferrolyn {

// What a reader leaves out of a file it otherwise takes (a row beyond the
// table's rows, a second row with the same key, a value the document cannot
// hold), one line each, so the user learns of it before a save drops it. A
// row met by several reads is noted once.
class LoadNotes {
public:
    // key: what names the row across reads; line: what the user reads.
    void Add(const std::string& key, const std::string& line);
    // A row that reads meet in parts: the line is head, ": " and the values
    // ("column value") of every part, each once.
    void AddRow(const std::string& key, const std::string& head, const std::vector<std::string>& values);
    // The lines, and one that counts those past the limit.
    std::vector<std::string> Lines() const;
    bool Empty() const { return notes_.empty(); }
    // "<path> holds what the document does not keep:" and the lines.
    std::string Message(const std::string& path) const;
    // In a silent run, where no window shows them, prints the head of
    // Message() and each line on a line of its own, so that a script sees
    // them; true when it did.
    bool PrintWhenSilent(const std::string& path) const;

private:
    struct Note {
        std::string head;
        std::vector<std::string> values;
        bool row = false;
    };
    static constexpr size_t kMaxLines = 50;
    // The longest account of a row's values, and the longest line before
    // them, in bytes; the rest is elided.
    static constexpr size_t kMaxValueText = 160;
    static constexpr size_t kMaxHeadText = 400;
    // The note of the key, made when there is room; null past the limit.
    Note* Find(const std::string& key, bool row);
    std::vector<Note> notes_;
    std::vector<std::string> keys_;
    std::set<std::string> more_;
};

}  // namespace ferrolyn
