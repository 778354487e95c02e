/*
 * Supports text search over a list of items. ToUpperText decodes UTF-8, upper-cases by fixed
 * code-point offsets and re-encodes, copying malformed bytes unchanged. SetSearchText caches the
 * upper-cased search text that MatchText compares against. FindWalk picks a start index, then asks
 * the callback item by item.
 */
#include "base/FindOptions.h"

#include <cstdint>

namespace ferrolyn {

namespace {

// Uses no locale, only fixed offsets. For example, U+E9 gives U+C9, U+F7 is kept out of the
// Latin-1 range, and any unlisted code point comes back unchanged.
char32_t UpperOf(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c < 0x80) return c;
    if (c == 0xB5) return 0x39C;                              // micro sign
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // Latin-1
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x137 && (c & 1)) return c - 1;     // Latin Extended-A pairs
    if (c >= 0x139 && c <= 0x148 && !(c & 1)) return c - 1;
    if (c >= 0x14A && c <= 0x177 && (c & 1)) return c - 1;
    if (c >= 0x179 && c <= 0x17E && !(c & 1)) return c - 1;
    if (c == 0x3C2) return 0x3A3;                              // final sigma
    if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;             // Greek
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;             // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// Decodes one UTF-8 sequence at text[i]; a malformed byte stands for itself.
char32_t Decode(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    if (b < 0x80) { ++i; return b; }
    if ((b & 0xE0) == 0xC0 && cont(i + 1)) {
        char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        i += 2;
        return c;
    }
    if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
        char32_t c = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                     (static_cast<unsigned char>(s[i + 2]) & 0x3F);
        i += 3;
        return c;
    }
    if ((b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        char32_t c = ((b & 0x07) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 12) |
                     ((static_cast<unsigned char>(s[i + 2]) & 0x3F) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3F);
        i += 4;
        return c;
    }
    ++i;
    // No sequence the decoder accepts can reach 0xFFFFFFFF, so the caller takes it as the signal
    // to copy the one byte and resume after it.
    return 0xFFFFFFFF;  // marker: copy the byte as it was
}

void Encode(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string ToUpperText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        char32_t c = Decode(text, i);
        if (c == 0xFFFFFFFF) {
            out += text[start];
            continue;
        }
        Encode(out, UpperOf(c));
    }
    return out;
}

void FindOptions::SetSearchText(const std::string& text) {
    searchText = text;
    searchTextUpper = ToUpperText(text);
}

bool FindOptions::MatchText(const std::string& text) const {
    if (searchText.empty()) return true;
    // Only the candidate is converted on each call. Setting searchText without SetSearchText would
    // leave searchTextUpper stale.
    if (ignoreCase) return ToUpperText(text).find(searchTextUpper) != std::string::npos;
    return text.find(searchText) != std::string::npos;
}

int FindWalk(int count, const FindOptions& options, int request, const int* focus, int& position,
             const std::function<bool(int item)>& matches) {
    const int step = options.direction == FIND_BACKWARD ? -1 : 1;
    int start = position;
    // FIND_FROM_START begins at count-1 going backward or at 0 going forward. FIND_FROM_CURSOR
    // starts on the focused item, or 0 without one. FIND_NEXT starts one step past position so the
    // same match is not found again. Any other request returns -1 and leaves position untouched.
    if (request == FIND_FROM_START) start = step < 0 ? count - 1 : 0;
    else if (request == FIND_FROM_CURSOR) start = focus ? *focus : 0;
    else if (request == FIND_NEXT) start = position + step;
    else return -1;
    // Position moves to the start even when nothing matches. For example, position 9, count 10,
    // forward FIND_NEXT leaves position at 10 and returns -1.
    position = start;
    for (int i = start; i >= 0 && i < count; i += step) {
        if (matches(i)) {
            position = i;
            return i;
        }
    }
    return -1;
}

}  // namespace ferrolyn
