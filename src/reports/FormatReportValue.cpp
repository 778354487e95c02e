/*
 * Formats one sample value through a print format typed by the user, without handing that format
 * to printf as it stands. FormatReportValue finds exactly one conversion with ParseConversion and
 * rebuilds it from its flags, width, precision and type alone. It then appends its own length
 * modifier, so the argument passed always matches: integers go as long long and reals as double,
 * and texts are padded by hand in PadText. The text around the conversion is copied with "%%"
 * collapsed to '%'.
 */
#include "reports/FormatReportValue.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale.h>

#include "model/ValueCodec.h"

namespace ferrolyn {
namespace {

// Bounds width and precision, which keeps every printf result within Printf's buffer.
constexpr int kMaxField = 255;

struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    char type = 0;
    size_t begin = 0;  // offset of '%'
    size_t end = 0;    // offset after the conversion character
};

// Reads digits into n; false when there are too many to be a sane field.
bool ReadField(std::string_view f, size_t& i, int& n) {
    n = 0;
    size_t start = i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        n = n * 10 + (f[i] - '0');
        // Stops as soon as the number passes 255: for example, "256" fails at its third digit.
        if (n > kMaxField) return false;
        ++i;
    }
    if (i == start) n = 0;
    return true;
}

// Fills c from the '%' at position at. The flags are kept in the order typed, including
// duplicates.
bool ParseConversion(std::string_view f, size_t at, Conversion& c) {
    size_t i = at + 1;
    c.begin = at;
    while (i < f.size() && std::string_view("-+ #0").find(f[i]) != std::string_view::npos) c.flags += f[i++];
    if (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        if (!ReadField(f, i, c.width)) return false;
    }
    if (i < f.size() && f[i] == '.') {
        ++i;
        if (!ReadField(f, i, c.precision)) return false;
    }
    while (i < f.size() && std::string_view("hlLqjzt").find(f[i]) != std::string_view::npos) ++i;
    if (i >= f.size()) return false;
    c.type = f[i];
    // Size modifiers were skipped above and are not kept. Only types that can be given a matching
    // argument pass, so "%n", "%p" and a '*' width fail here.
    if (std::string_view("diouxXfeEgGs").find(c.type) == std::string_view::npos) return false;
    c.end = i + 1;
    return true;
}

// Plain text with "%%" turned into '%'.
std::string Literal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%') ++i;
    }
    return out;
}

// Switches the calling thread to the C locale for as long as it lives, so reals print with '.'.
// The C locale object is made once and kept; when it cannot be made, the thread's locale is left
// as it is.
class CLocaleScope {
public:
    CLocaleScope() {
        static locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (c) previous_ = ::uselocale(c);
    }
    ~CLocaleScope() {
        if (previous_) ::uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(0);
};

std::string Printf(const std::string& conversionText, auto value) {
    CLocaleScope c;
    // Width and precision are at most 255; a real's integer part may add up
    // to 309 digits.
    char buf[1024];
    const int n = std::snprintf(buf, sizeof buf, conversionText.c_str(), value);
    if (n < 0) return {};
    // Output longer than the buffer is cut to fit, and an encoding error gives an empty text.
    return std::string(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

double AsDouble(const ReportValue& value) {
    if (const double* d = std::get_if<double>(&value)) return *d;
    return ParseLeadingDouble(std::get<std::string>(value));
}

// Converting a double outside int64's range is undefined, so the value is clamped first; NaN gives
// 0.
int64_t Saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// to_chars without a precision gives the shortest text that reads back as the same value: for
// example, 2.5 gives "2.5".
std::string AsText(const ReportValue& value) {
    if (const std::string* s = std::get_if<std::string>(&value)) return *s;
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, std::get<double>(value));
    return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

// "%s" by hand: precision and width count characters, not UTF-8 bytes, and
// a long text is never cut by a buffer.
std::string PadText(std::string text, const Conversion& c) {
    size_t chars = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        // Continuation bytes are not counted, and the precision cuts only before the next lead
        // byte: "äb" with precision 1 keeps "ä" whole. Only the '-' flag is honoured; padding is
        // always spaces.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (c.precision >= 0 && chars == static_cast<size_t>(c.precision)) break;
        ++chars;
    }
    text.resize(i);
    if (c.width > 0 && chars < static_cast<size_t>(c.width)) {
        const std::string pad(static_cast<size_t>(c.width) - chars, ' ');
        text = c.flags.find('-') != std::string::npos ? text + pad : pad + text;
    }
    return text;
}

}  // namespace

std::string FormatReportValue(std::string_view format, const ReportValue& value) {
    Conversion conversion;
    bool found = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        // A second conversion, or one that ParseConversion refuses, makes the function return the
        // format unchanged.
        if (found || !ParseConversion(format, i, conversion)) return std::string(format);
        found = true;
        // Jumps to the conversion's last character; the loop's ++i then moves past it.
        i = conversion.end - 1;
    }
    if (!found) return std::string(format);

    std::string conversionText = "%" + conversion.flags;
    if (conversion.width >= 0) conversionText += std::to_string(conversion.width);
    if (conversion.precision >= 0) conversionText += "." + std::to_string(conversion.precision);

    std::string converted;
    switch (conversion.type) {
    case 'd':
    case 'i':
        converted = Printf(conversionText + "lld", static_cast<long long>(Saturate(AsDouble(value))));
        break;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        // Negative values wrap as unsigned 64-bit: for example, -1 with %x gives ffffffffffffffff.
        converted = Printf(conversionText + "ll" + conversion.type,
                           static_cast<unsigned long long>(Saturate(AsDouble(value))));
        break;
    case 's':
        converted = PadText(AsText(value), conversion);
        break;
    default:
        converted = Printf(conversionText + conversion.type, AsDouble(value));
        break;
    }
    return Literal(format.substr(0, conversion.begin)) + converted + Literal(format.substr(conversion.end));
}

}  // namespace ferrolyn
