// The previous generation's translation file (".LGX").
#include "FuzzTargets.h"

#include <cstring>

#include "platform/Utf16.h"
#include "translations/LegacyLiteralList.h"
#include "translations/LgxImport.h"
#include "translations/TranslationData.h"
#include "translations/TranslationFile.h"

namespace ferrolyn::fuzz {

namespace {

// The file as the previous generation writes it: the version at offset 4,
// the character set at 74, then a length byte and the text of each entry.
std::string WriteLgx(float version, int characterSet, const std::vector<std::string>& texts) {
    std::string out(kLgxHeaderSize, '\0');
    std::memcpy(out.data() + 4, &version, sizeof version);
    out[74] = static_cast<char>(characterSet & 0xFF);
    out[75] = static_cast<char>((characterSet >> 8) & 0xFF);
    for (const std::string& text : texts) {
        out += static_cast<char>(text.size());
        out += text;
    }
    return out;
}

const TranslationData& Prompts() {
    static const TranslationData data = [] {
        TranslationData d;
        for (int i = 0; i < kLegacyLiteralCount; ++i)
            d.entries.push_back({static_cast<std::uint16_t>(i + 1), "", LegacyLiteralList[i], ""});
        return d;
    }();
    return data;
}

}  // namespace

void RunLgx(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LgxFile file;
    std::string error;
    if (!ParseLgx(bytes, "fuzz.LGX", file, error)) return;
    // The entries read, written again as such a file, read the same.
    LgxFile again;
    if (!ParseLgx(WriteLgx(file.version, file.characterSet, file.texts), "fuzz.LGX", again, error))
        return Broken("lgx", "the entries read, written again, are refused: " + error);
    if (std::memcmp(&again.version, &file.version, sizeof file.version) != 0 ||
        again.characterSet != file.characterSet || again.texts != file.texts)
        return Broken("lgx", "the entries read, written again, read differently");
    // The translations go into a document that stores UTF-8.
    TranslationData translated = Prompts();
    ApplyLgx(file, translated);
    for (const TranslationEntry& e : translated.entries)
        if (ValidUtf8(e.user) != e.user) return Broken("lgx", "a translation is not UTF-8");

    // Imported into the template's prompts, saved as a translation file and
    // opened again: every prompt holds what was imported.
    static const FileServices services = [] {
        FileServices s;
        s.templatePath = std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat";
        return s;
    }();
    static const TranslationData prompts = [] {
        TranslationData d;
        LoadTranslationFile(d, services.templatePath, services);
        return d;
    }();
    if (prompts.entries.empty()) return Broken("lgx", "the template's prompts cannot be read");
    TranslationData imported = prompts;
    ApplyLgx(file, imported);
    const std::string path = ScratchFile("fuzz.tw4lang");
    if (!SaveTranslationFile(imported, path, services)) return Broken("lgx", "the imported translations cannot be saved");
    TranslationData read;
    if (!LoadTranslationFile(read, path, services).loaded) return Broken("lgx", "the saved translations are refused");
    if (read.entries.size() != imported.entries.size())
        return Broken("lgx", "the saved file holds another number of prompts");
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        const TranslationEntry& a = imported.entries[i];
        const TranslationEntry& b = read.entries[i];
        if (a.id != b.id || a.english != b.english || a.user != b.user)
            return Broken("lgx", "prompt " + std::to_string(a.id) + " '" + a.user + "' reads back as '" + b.user + "'");
    }
}

std::vector<Bytes> LgxSeeds() {
    std::vector<std::string> texts(12);
    texts[1] = "Pr\xeat";
    texts[2] = "Impression";
    texts[7] = "Appuyez sur la touche SET";
    std::vector<std::string> chinese(4);
    chinese[2] = "\xb4\xf2\xd3\xa1";
    return {ToBytes(WriteLgx(kLgxOldestVersion, 0, texts)), ToBytes(WriteLgx(12.5f, 5, chinese)),
            ToBytes(WriteLgx(11.25f, 2, {"", "\xcf\xf0\xe8\xed\xf2"}))};
}

}  // namespace ferrolyn::fuzz
