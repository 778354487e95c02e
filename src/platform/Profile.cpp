/*
 * Typed getters and writers go through the two virtual string calls, so a store supplies only
 * ReadString and WriteString; MemoryProfile keeps the text in a map of sections to keys.
 */
#include "platform/Profile.h"

#include "platform/NumberParse.h"

namespace ferrolyn {

int Profile::GetInt(const std::string& section, const std::string& key, int def) const {
    auto text = ReadString(section, key);
    if (!text) return def;
    // A missing entry and text the parser rejects both give def.
    return ParseLeadingNumber<int>(*text, {.blanks = NumberSyntax::Blanks::SpacesAndTabs}).value_or(def);
}

void Profile::WriteInt(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

std::string Profile::GetString(const std::string& section, const std::string& key, const std::string& def) const {
    auto text = ReadString(section, key);
    return text ? *text : def;
}

std::optional<std::string> MemoryProfile::ReadString(const std::string& section, const std::string& key) const {
    auto s = sections_.find(section);
    if (s == sections_.end()) return std::nullopt;
    auto k = s->second.find(key);
    if (k == s->second.end()) return std::nullopt;
    return k->second;
}

void MemoryProfile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // Makes the section and key when missing; a later write replaces the value.
    sections_[section][key] = value;
}

}  // namespace ferrolyn
