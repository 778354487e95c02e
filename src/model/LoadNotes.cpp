#include "model/LoadNotes.h"

#include "base/Messages.h"

#include <algorithm>

namespace ferrolyn {

namespace {

// The text cut to at most `most` bytes at the end of a character, with
// "..." for what is left out: a cut inside a UTF-8 sequence would leave
// bytes that no window or log can show.
std::string Shortened(std::string text, size_t most) {
    if (text.size() <= most) return text;
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "...";
}

}  // namespace

LoadNotes::Note* LoadNotes::Find(const std::string& key, bool row) {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return &notes_[i];
    if (notes_.size() >= kMaxLines) {
        more_.insert(key);
        return nullptr;
    }
    keys_.push_back(key);
    notes_.push_back({{}, {}, row});
    return &notes_.back();
}

void LoadNotes::Add(const std::string& key, const std::string& line) {
    Note* note = Find(key, false);
    if (note && note->head.empty()) note->head = line;
}

void LoadNotes::AddRow(const std::string& key, const std::string& head, const std::vector<std::string>& values) {
    Note* note = Find(key, true);
    if (!note) return;
    if (note->head.empty()) note->head = head;
    for (const std::string& value : values)
        if (std::find(note->values.begin(), note->values.end(), value) == note->values.end())
            note->values.push_back(value);
}

std::vector<std::string> LoadNotes::Lines() const {
    std::vector<std::string> lines;
    for (const Note& note : notes_) {
        // What the file holds is shown shortened: a value may be as long as
        // the file.
        const std::string head = Shortened(note.head, kMaxHeadText);
        if (!note.row) {
            lines.push_back(head);
            continue;
        }
        std::string values;
        for (const std::string& value : note.values) values += (values.empty() ? "" : ", ") + value;
        if (values.empty()) values = "no values";
        lines.push_back(head + ": " + Shortened(std::move(values), kMaxValueText));
    }
    if (!more_.empty()) lines.push_back(std::to_string(more_.size()) + " more are not kept.");
    return lines;
}

bool LoadNotes::PrintWhenSilent(const std::string& path) const {
    if (!ConsoleMode || Empty()) return false;
    PrintMessageLine(path + " holds what the document does not keep:");
    for (const std::string& line : Lines()) PrintMessageLine(line);
    return true;
}

std::string LoadNotes::Message(const std::string& path) const {
    std::string text = path + " holds what the document does not keep:";
    for (const std::string& line : Lines()) text += "\n" + line;
    return text;
}

}  // namespace ferrolyn
