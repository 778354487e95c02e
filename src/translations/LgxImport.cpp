/*
 * Reads a previous-generation translation file and gives its texts to the prompts of a translation
 * document. ImportLgx reads at most kLgxMaxSize bytes and hands them to ParseLgx, which checks the
 * header's version and character-set index and splits the entries into raw byte strings. ApplyLgx
 * then decodes each entry with an LgxDecoder and matches it to prompts by folded English text.
 * LgxDecoder uses an Iconv converter for the chosen set, or the Windows-1252 path for index 0 or
 * when iconv cannot open the set. Nothing in the document changes unless parsing has succeeded.
 */
#include "translations/LgxImport.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "platform/Cp1252.h"
#include "platform/FileBytes.h"
#include "translations/LegacyLiteralList.h"

namespace ferrolyn {

namespace {

constexpr size_t kVersionOffset = 4;
constexpr size_t kCharacterSetOffset = 74;
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Owns one iconv descriptor converting into UTF-8. Copying is deleted so the descriptor is closed
// only once. iconv_open signals failure with (iconv_t)-1, which ok() tests and the destructor
// skips.
class Iconv {
public:
    explicit Iconv(const char* from) : cd_(iconv_open("UTF-8", from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::string Convert(std::string_view bytes) {
        std::string out;
        // Resets the shift state so a stateful set does not carry state from the previous entry
        // into this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            // Whatever was converted is kept before the result is checked. On E2BIG the buffer was
            // only full, so the loop runs again with an empty buffer.
            out.append(buffer, static_cast<size_t>(o - buffer));
            if (r != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // An undefined or cut sequence: one replacement, then on with the
            // next byte.
            out += kReplacement;
            // Steps over exactly one bad byte and resets the state, so decoding resumes at the
            // next byte instead of stopping.
            ++in;
            --inLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        // With no input, iconv writes any pending closing shift sequence into the buffer.
        iconv(cd_, nullptr, nullptr, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        return out;
    }

private:
    iconv_t cd_;
};

// Builds the bits byte by byte, so host byte order does not matter. For example, the bytes 00 00
// 34 41 give 0x41340000, which is 11.25.
float ReadFloatLe(const unsigned char* p) {
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string Cp1252Text(std::string_view bytes) {
    auto undefined = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    };
    // Fast path: with no undefined byte, the whole text is converted in one call.
    if (std::none_of(bytes.begin(), bytes.end(), undefined)) return Cp1252ToUtf8(bytes);
    // The five bytes Windows-1252 leaves undefined are no text in a
    // translation.
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) out += kReplacement;
        else out += Cp1252ToUtf8(std::string_view(&c, 1));
    }
    return out;
}

// The text of one entry in the file's character set.
class LgxDecoder {
public:
    // Index 0 (null encoding) and any index outside the table keep convert_ empty. So does a set
    // iconv cannot open. Decode then takes the Windows-1252 path.
    explicit LgxDecoder(int characterSet) {
        if (characterSet > 0 && characterSet < kTranslationCharacterSetCount) {
            convert_ = std::make_unique<Iconv>(TranslationCharacterSets[characterSet].encoding);
            if (!convert_->ok()) convert_.reset();
        }
    }
    std::string Decode(std::string_view bytes) { return convert_ ? convert_->Convert(bytes) : Cp1252Text(bytes); }

private:
    std::unique_ptr<Iconv> convert_;
};

}  // namespace

std::string FoldNoCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

bool ParseLgx(std::string_view bytes, const std::string& path, LgxFile& file, std::string& error) {
    if (bytes.size() < kLgxHeaderSize) {
        error = path + " does not appear to be a valid Tarnwick data file... aborting.";
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    LgxFile parsed;
    parsed.version = ReadFloatLe(data + kVersionOffset);
    // NaN fails this test too.
    if (!(parsed.version >= kLgxOldestVersion)) {
        error =
            "This file is from an unsupported version of Ferrolyn.NET.\nPlease convert file using Ferrolyn.NET "
            "revision 11.25 or newer, then trying again.";
        return false;
    }
    // Two bytes read little-endian, so the value is 0 to 65535 and never negative. For example, 05
    // 00 is 5 (GB18030), while 06 00 is refused below.
    parsed.characterSet = data[kCharacterSetOffset] | data[kCharacterSetOffset + 1] << 8;
    // An index beyond the sets listed would decode the texts in a guessed code page.
    if (parsed.characterSet >= kTranslationCharacterSetCount) {
        char text[80];
        std::snprintf(text, sizeof text, "This file names an unknown character set (%d).", parsed.characterSet);
        error = text;
        return false;
    }
    size_t pos = kLgxHeaderSize;
    const size_t end = std::min(bytes.size(), kLgxMaxSize);
    parsed.texts.reserve(kLegacyLiteralCount);
    // Stops after the last literal or at the end of the bytes. A file that ends after an entry
    // simply yields fewer texts.
    for (int i = 0; i < kLegacyLiteralCount && pos < end; ++i) {
        const size_t n = data[pos];
        // n is one byte, so only 251 to 255 are refused here.
        if (n > kLgxMaxText) {
            error =
                "One or more translations has greater than 250 characters.  Please remove/edit that line in "
                "Ferrolyn 3 and retry opening this file.";
            return false;
        }
        // A file cut inside an entry ends before it: half a text is no
        // translation.
        if (end - pos - 1 < n) break;
        parsed.texts.emplace_back(bytes.substr(pos + 1, n));
        pos += 1 + n;
    }
    // file is assigned only here, so on any error the caller's LgxFile keeps its old contents.
    file = std::move(parsed);
    return true;
}

std::string DecodeLgxText(std::string_view bytes, int characterSet) { return LgxDecoder(characterSet).Decode(bytes); }

void ApplyLgx(const LgxFile& file, TranslationData& data) {
    // One pass over the prompts instead of a query per literal: the first
    // entry of each id, under its English text folded as NOCASE folds it.
    std::unordered_map<std::string, std::vector<size_t>> byEnglish;
    std::unordered_map<uint16_t, bool> seenIds;
    for (size_t i = 0; i < data.entries.size(); ++i) {
        // Only the first entry of each id goes into the map, so a later row with that id keeps its
        // translation.
        if (!seenIds.emplace(data.entries[i].id, true).second) continue;
        byEnglish[FoldNoCase(data.entries[i].english)].push_back(i);
    }
    LgxDecoder decoder(file.characterSet);
    for (size_t i = 0; i < file.texts.size() && i < static_cast<size_t>(kLegacyLiteralCount); ++i) {
        if (file.texts[i].empty()) continue;
        const std::string text = decoder.Decode(file.texts[i]);
        // A text that decodes to nothing leaves the prompt's current translation in place.
        if (text.empty()) continue;
        auto found = byEnglish.find(FoldNoCase(LegacyLiteralList[i]));
        if (found == byEnglish.end()) continue;
        // A later literal number with the same folded English overwrites an earlier one's text.
        for (size_t entry : found->second) data.entries[entry].user = text;
    }
    // The character set is taken even when no literal matched a prompt.
    data.characterSet = file.characterSet;
}

bool ImportLgx(const std::string& path, TranslationData& data, std::string& error) {
    // The entries end within kLgxMaxSize; what follows them is not read.
    std::vector<uint8_t> bytes;
    std::string reason;
    switch (ReadFileHead(path, kLgxMaxSize, bytes, &reason)) {
    case FileRead::kOk:
        break;
    case FileRead::kNotRegular:
        error = path + " is not a regular file.";
        return false;
    case FileRead::kCannotOpen:
        // The error_code overload of exists does not throw. Only an absent path gets "not found";
        // other open failures fall through to the generic text.
        if (std::error_code missing; !std::filesystem::exists(path, missing)) {
            error = path + " not found.";
            return false;
        }
        [[fallthrough]];
    default:
        error = "Could not read " + reason;
        return false;
    }
    LgxFile file;
    if (!ParseLgx(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path, file, error))
        return false;
    ApplyLgx(file, data);
    return true;
}

}  // namespace ferrolyn
