/*
 * Holds the table of character sets a translation can name, and the operations on a whole
 * translation document. MakeAllUpper upper-cases its texts, and IsUpperCaseWord recognises the
 * search text that triggers it. FindEntry runs a find over the entries, matching on either text.
 */
#include "translations/TranslationData.h"

#include <algorithm>
#include <cstdint>

namespace ferrolyn {

// The order is the index stored as characterSet and read from a .LGX header. A null encoding sends
// LgxDecoder to its Windows-1252 path.
const TranslationCharacterSet TranslationCharacterSets[kTranslationCharacterSetCount] = {
    {"Default  (1252 - ISO Latin-1)", nullptr},
    {"Cyrillic (866 - Russian DOS)", "CP866"},
    {"Cyrillic (1251 - Russian Windows)", "CP1251"},
    {"East European (1250)", "CP1250"},
    {"Greek (1253)", "CP1253"},
    {"Chinese (936 - GB2312 subset)", "GB18030"},
};

void MakeAllUpper(TranslationData& data) {
    for (TranslationEntry& e : data.entries) {
        e.english = ToUpperText(e.english);
        e.user = ToUpperText(e.user);
    }
}

bool IsUpperCaseWord(const FindOptions& options) {
    // The whole word only: matched as a part of it, a search for a single
    // letter would upper-case every text the user sees.
    static const std::string kWord = "QUIVERSTONEHALT";
    // With ignoreCase, the upper-cased search text is compared, so any letter case of the word
    // matches; otherwise only the exact upper-case word does.
    return options.ignoreCase ? options.searchTextUpper == kWord : options.searchText == kWord;
}

int FindEntry(const TranslationData& data, const FindOptions& options, int request, const int* focus, int& position) {
    // The entry count is clamped to INT32_MAX because FindWalk counts rows as int.
    const int count = static_cast<int>(std::min<size_t>(data.entries.size(), INT32_MAX));
    return FindWalk(count, options, request, focus, position, [&](int i) {
        const TranslationEntry& e = data.entries[static_cast<size_t>(i)];
        return options.MatchText(e.english) || options.MatchText(e.user);
    });
}

}  // namespace ferrolyn
