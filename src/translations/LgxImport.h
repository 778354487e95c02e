#pragma once
// The previous controller generation's translation file (".LGX"), little-
// endian: a 113-byte header (the file version, a float at offset 4, and the
// character-set index, 16 bits at offset 74), then one entry per literal
// number 0 to 4574: a length byte (at most 250) and that many text bytes.
// The file holds no English: each literal number's English text comes from
// LegacyLiteralList, and the translation goes to every template prompt with
// the same English text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "translations/TranslationData.h"

namespace ferrolyn {

constexpr size_t kLgxHeaderSize = 113;
constexpr size_t kLgxMaxText = 250;
// No valid file is longer: reading stops here.
constexpr size_t kLgxMaxSize = kLgxHeaderSize + 4575 * (1 + kLgxMaxText);
constexpr float kLgxOldestVersion = 11.25f;

struct LgxFile {
    float version = 0;
    int characterSet = 0;
    // The raw text bytes by literal number; a file cut short has fewer.
    std::vector<std::string> texts;
};

// Checks and splits the file's bytes. False with the text to show in error;
// path only names the file in it.
bool ParseLgx(std::string_view bytes, const std::string& path, LgxFile& file, std::string& error);

// The text bytes of an entry in the character set the index names (1252,
// 866, 1251, 1250, 1253 or GB18030) as UTF-8; a byte that the set does not
// define becomes U+FFFD.
std::string DecodeLgxText(std::string_view bytes, int characterSet);

// Gives the translations of a parsed file to data's entries (which hold the
// template's prompts) and takes its character set. Literal numbers whose
// English text no entry has give nothing; an English text that several
// numbers share keeps the last non-empty translation.
void ApplyLgx(const LgxFile& file, TranslationData& data);

// Reads the file at path (only reads it) and applies it. False with the text
// to show in error; data is then unchanged.
bool ImportLgx(const std::string& path, TranslationData& data, std::string& error);

// The English texts compared as the database's NOCASE does: ASCII letters
// folded, every other byte as it is.
std::string FoldNoCase(std::string_view text);

}  // namespace ferrolyn
