/*
 * Converts report texts between UTF-8 and the controller's single-byte code pages using iconv,
 * opening one converter per call. Character set 0, and any number IconvName does not map, use the
 * Cp1252 helpers. The Cp1252 helpers also serve when iconv cannot open the converter.
 */
#include "reports/ReportCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/Cp1252.h"

namespace ferrolyn {
namespace {

// The numbers follow the options dialog's order, where 0 is 1252.
const char* IconvName(int characterSet) {
    switch (characterSet) {
    case 1: return "CP866";
    case 2: return "CP1251";
    case 3: return "CP1250";
    case 4: return "CP1253";
    default: return nullptr;
    }
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) ::iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as (iconv_t)-1.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; an input sequence the target cannot take is
    // skipped (skip(in) gives its length) and written as '?'.
    template <typename Skip>
    std::string Convert(std::string_view in, Skip skip) {
        std::string out;
        char buf[256];
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        while (left > 0) {
            char* dst = buf;
            size_t room = sizeof buf;
            // On E2BIG the full buffer has already been appended and the loop carries on. A
            // successful call has used all of the input.
            const size_t r = ::iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: one unconvertible or cut sequence.
            const size_t n = std::min(left, skip(std::string_view(src, left)));
            src += n;
            left -= n;
            // The '?' stands for the skipped input, and the converter's shift state is cleared
            // after it.
            out += '?';
            ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

size_t Utf8SequenceLength(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    // Example: a lead byte 0xE2 followed by one continuation byte and then 'A' gives 2, so 'A' is
    // still converted. A stray continuation byte gives 1.
    size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A cut or broken sequence: skip only up to where it breaks.
    size_t i = 1;
    while (i < n && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

}  // namespace

// Valid numbers are 0 to 4.
bool IsValidReportCharacterSet(int characterSet) {
    return characterSet >= 0 && characterSet < kReportCharacterSetCount;
}

std::string ToReportNarrow(std::string_view text, int characterSet) {
    const char* name = IconvName(characterSet);
    if (!name) return Utf8ToCp1252(text);
    Iconv cd(name, "UTF-8");
    if (!cd.ok()) return Utf8ToCp1252(text);
    return cd.Convert(text, Utf8SequenceLength);
}

std::string FromReportNarrow(std::string_view bytes, int characterSet) {
    const char* name = IconvName(characterSet);
    if (!name) return Cp1252ToUtf8(bytes);
    Iconv cd("UTF-8", name);
    if (!cd.ok()) return Cp1252ToUtf8(bytes);
    // In a single-byte character set, each unassigned byte is skipped on its own.
    return cd.Convert(bytes, [](std::string_view) { return size_t{1}; });
}

}  // namespace ferrolyn
