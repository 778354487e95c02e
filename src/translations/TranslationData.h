#pragma once
// What a translation document holds: the controller's display prompts, each
// with the text the user gives it in another language, and the name and
// character set chosen in the options (neither is stored in the file).
#include <cstdint>
#include <string>
#include <vector>

#include "base/FindOptions.h"

namespace ferrolyn {

// One prompt: a row of core_literals.
struct TranslationEntry {
    uint16_t id = 0;      // core_literals_id
    std::string source;   // the table's second column; carried, never shown or written
    std::string english;  // the prompt in English
    std::string user;     // the translation
};

struct TranslationCharacterSet {
    const char* text;      // as the options list shows it
    const char* encoding;  // the iconv name an imported file's texts are read with; null: Windows-1252
};

constexpr int kTranslationCharacterSetCount = 6;
extern const TranslationCharacterSet TranslationCharacterSets[kTranslationCharacterSetCount];

struct TranslationData {
    std::string name = "New Translation";
    int characterSet = 0;  // index into TranslationCharacterSets
    std::vector<TranslationEntry> entries;
};

// Upper-cases the English text and the translation of every entry.
void MakeAllUpper(TranslationData& data);

// The search text is the word that upper-cases the whole document: only the
// whole word, so that no everyday search changes every text.
bool IsUpperCaseWord(const FindOptions& options);

// The entry a find request lands on (its English text, then its
// translation), or -1 for "Text Not Found". position: the view's last
// position, in and out; focus: the focused row, or null.
int FindEntry(const TranslationData& data, const FindOptions& options, int request, const int* focus, int& position);

}  // namespace ferrolyn
