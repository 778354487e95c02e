#pragma once
// Writes ".LGX" files for the tests: a 113-byte header with the version and
// the character set, then one entry per literal number (length byte, text).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "translations/LegacyLiteralList.h"

namespace ferrolyn::test {

struct LgxFixture {
    uint8_t version[4] = {0x00, 0x00, 0x34, 0x41};  // 11.25f
    int characterSet = 0;
    std::map<int, std::string> texts;  // literal number -> bytes; the others are empty
    int entries = kLegacyLiteralCount;  // entries written, from 0

    void SetVersion(float v) { std::memcpy(version, &v, 4); }

    std::string Bytes() const {
        std::string out(4, '\0');
        out.append(reinterpret_cast<const char*>(version), 4);
        out.append(66, '\0');
        out += static_cast<char>(characterSet & 0xFF);
        out += static_cast<char>((characterSet >> 8) & 0xFF);
        out.append(37, '\0');
        for (int i = 0; i < entries; ++i) {
            auto t = texts.find(i);
            const std::string text = t == texts.end() ? std::string() : t->second;
            out += static_cast<char>(text.size());
            out += text;
        }
        return out;
    }
    void Write(const std::string& path) const { std::ofstream(path, std::ios::binary) << Bytes(); }
};

}  // namespace ferrolyn::test
