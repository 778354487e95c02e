/*
 * Converts between UTF-8 and UTF-16 and repairs UTF-8, with all decoding going through
 * NextCodePoint. NextCodePoint reads one code point and advances the index; any malformed byte
 * becomes U+FFFD and advances by one. AppendUtf8 encodes back to UTF-8. Utf8ToUtf16 splits code
 * points above 0xFFFF into surrogate pairs, and Utf16ToUtf8 joins pairs and replaces lone
 * surrogates.
 */
#include "platform/Utf16.h"

namespace ferrolyn {

// Requires i < s.size(); s[i] is read without a check.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // cont checks bounds, so a sequence cut off at the end falls through to U+FFFD.
    auto cont = [&](size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    auto byte = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k]) & 0x3F); };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // Lead bytes 0xC0 and 0xC1 are excluded, as they could only encode values below 0x80.
    if (b0 >= 0xC2 && b0 < 0xE0 && cont(i + 1)) {
        char32_t c = (static_cast<char32_t>(b0 & 0x1F) << 6) | byte(i + 1);
        i += 2;
        return c;
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(i + 1) && cont(i + 2)) {
        char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) | (byte(i + 1) << 6) | byte(i + 2);
        // Rejects overlong forms and encoded surrogates: ED A0 80 decodes to 0xD800 and is
        // refused.
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            i += 3;
            return c;
        }
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        char32_t c = (static_cast<char32_t>(b0 & 0x07) << 18) | (byte(i + 1) << 12) | (byte(i + 2) << 6) | byte(i + 3);
        // Rejects overlong four-byte forms and anything above 0x10FFFF, which F4 90 and higher
        // lead to.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            i += 4;
            return c;
        }
    }
    // Only one byte is consumed, so the next bytes are examined afresh: E2 82 41 gives U+FFFD,
    // U+FFFD, then 'A'.
    ++i;
    return 0xFFFD;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Each code point takes no more units than it has bytes, so this reserve always suffices.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t c = NextCodePoint(s, i);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here, giving the pair 0xD83D, 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t k = 0; k < s.size(); ++k) {
        const char16_t u = s[k];
        // A high surrogate followed by a low one is joined, and ++k skips the low one.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[k + 1] - 0xDC00));
            ++k;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Each unpaired surrogate becomes U+FFFD, which takes three bytes.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::string ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    // Pure ASCII is returned as an unchanged copy.
    if (i == s.size()) return std::string(s);
    std::string out(s.substr(0, i));
    while (i < s.size()) AppendUtf8(out, NextCodePoint(s, i));
    return out;
}

size_t Utf16Length(std::string_view s) {
    size_t units = 0;
    // Matches the length Utf8ToUtf16 produces: two units above 0xFFFF, and one unit for each byte
    // replaced by U+FFFD.
    for (size_t i = 0; i < s.size();) units += NextCodePoint(s, i) >= 0x10000 ? 2 : 1;
    return units;
}

}  // namespace ferrolyn
