// .LGX: the previous generation's translation file: header, character set,
// then one line per literal number that carries a translation.
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>

#include "Dump.h"
#include "translations/LegacyLiteralList.h"
#include "translations/LgxImport.h"

namespace ferrodump {

void DumpLgxFile(const DumpInput& input) {
    // ParseLgx takes a string, so the bytes are copied into one.
    const std::string bytes(input.bytes.begin(), input.bytes.end());
    ferrolyn::LgxFile file;
    std::string error;
    if (!ferrolyn::ParseLgx(bytes, input.path, file, error)) throw std::runtime_error(error);
    char text[96];
    std::snprintf(text, sizeof text, "header: version %.9g, character set %d \"", file.version, file.characterSet);
    // The character set's name is looked up at the index given by file.characterSet.
    input.out << text << ferrolyn::TranslationCharacterSets[file.characterSet].text << "\"\n";
    size_t translated = 0;
    // An empty text means the literal has no translation.
    for (const std::string& t : file.texts) translated += !t.empty();
    input.out << "entries: " << file.texts.size() << " of " << ferrolyn::kLegacyLiteralCount << ", " << translated
              << " translated\n";
    for (size_t i = 0; i < file.texts.size(); ++i) {
        if (file.texts[i].empty()) continue;
        // Index i names the literal in LegacyLiteralList. The stored text is decoded with the
        // file's character set before printing.
        input.out << "literal " << i << " \"" << ferrolyn::LegacyLiteralList[i] << "\": \""
                  << ferrolyn::DecodeLgxText(file.texts[i], file.characterSet) << "\"\n";
    }
}

}  // namespace ferrodump
