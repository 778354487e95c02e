#include "model/StoredValue.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>

#include "model/AsciiCase.h"
#include "model/CSqlStatement.h"

namespace ferrolyn {
namespace {

bool IsSqlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsSqlBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSqlBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number as its sign, its significant digits (no zeros at either
// end) and the power of ten of the first of them: two texts of one number
// ("1.50" and "15e-1") give the same.
struct DecimalValue {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
    bool operator==(const DecimalValue&) const = default;
};

// text passed LooksNumeric.
DecimalValue DecimalOf(std::string_view text) {
    text = TrimBlanks(text);
    DecimalValue value;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) value.negative = text[i++] == '-';
    long long pointAt = -1;
    long long count = 0;
    long long firstSignificant = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            pointAt = count;
            continue;
        }
        if (!IsDigit(c)) break;
        if (c != '0' && firstSignificant < 0) firstSignificant = count;
        if (firstSignificant >= 0) value.digits += c;
        ++count;
    }
    if (pointAt < 0) pointAt = count;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size() && IsDigit(text[i]); ++i)
            if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    while (!value.digits.empty() && value.digits.back() == '0') value.digits.pop_back();
    if (value.digits.empty()) return {};
    value.exponent = pointAt - firstSignificant + exponent;
    return value;
}

bool IsIntegerLiteral(std::string_view text) {
    return TrimBlanks(text).find_first_of(".eE") == std::string_view::npos;
}

// The number without the blanks and the '+' that from_chars does not take.
std::string_view NumberPart(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

std::optional<int64_t> IntegerOf(std::string_view text) {
    const std::string_view digits = NumberPart(text);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<double> RealOf(std::string_view text) {
    const std::string_view number = NumberPart(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A double that is a whole number a 64-bit integer holds exactly.
std::optional<int64_t> WholeOf(double value) {
    if (!std::isfinite(value) || value != std::floor(value) || value < -9223372036854775808.0 ||
        value >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<int64_t>(value);
}

// As SQLite writes a real ("%!.15g"), with as many more digits as the
// double needs to read back the same: 100.0, 0.30000000000000004, 1.0e+20.
std::string RealText(double value) {
    if (std::isinf(value)) return InfinityText(value);
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    std::string scientific(text, end);
    const size_t e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    const size_t start = scientific[0] == '-' ? 1 : 0;
    const int digits = static_cast<int>(e - start) - (scientific.find('.') < e ? 1 : 0);
    std::string out;
    if (exponent < -4 || exponent >= std::max(digits, 15)) {
        out = std::move(scientific);
    } else {
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
        out.assign(text, end);
    }
    // Never without a point.
    if (out.find('.') == std::string::npos) {
        const size_t at = out.find('e');
        out.insert(at == std::string::npos ? out.size() : at, ".0");
    }
    return out;
}

// The exact decimal value of a double, every digit of it (a double has at
// most 767 significant digits).
std::string ExactText(double value) {
    char text[800];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 766).ptr;
    return std::string(text, static_cast<size_t>(end - text));
}

// The significant digits of a number's text (LooksNumeric passed), without
// its exponent: up to 15 of them always come back from a double as written.
size_t SignificantDigits(std::string_view text) {
    size_t count = 0;
    bool leading = true;
    size_t zeros = 0;  // zeros after the last other digit, not yet counted
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (!IsDigit(c)) continue;
        if (c == '0') {
            if (!leading) ++zeros;
            continue;
        }
        leading = false;
        count += zeros + 1;
        zeros = 0;
    }
    return count;
}

}  // namespace

Affinity AffinityOfDeclaredType(std::string_view declared) {
    const std::string type = LowerAscii(declared);
    if (type.find("int") != std::string::npos) return Affinity::kInteger;
    if (type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
        type.find("text") != std::string::npos)
        return Affinity::kText;
    if (type.empty() || type.find("blob") != std::string::npos) return Affinity::kBlob;
    if (type.find("real") != std::string::npos || type.find("floa") != std::string::npos ||
        type.find("doub") != std::string::npos)
        return Affinity::kReal;
    return Affinity::kNumeric;
}

std::string StoredText(const StoredColumn& value) {
    switch (value.kind) {
        case ColumnKind::kInteger: return std::to_string(value.integer);
        case ColumnKind::kReal: return RealText(value.real);
        case ColumnKind::kNull: return {};
        default: return std::string(value.text);
    }
}

std::string StoredText(CSqlStatement& st, int column) { return StoredText(st.GetStored(column)); }

std::optional<int64_t> WholeKey(CSqlStatement& st, int column) {
    switch (st.ColumnType(column)) {
        case ColumnKind::kInteger: return st.GetInt64(column);
        case ColumnKind::kReal: return WholeOf(st.GetDouble(column));
        case ColumnKind::kText: {
            const std::string_view text = st.GetTextView(column);
            if (!LooksNumeric(text)) return std::nullopt;
            if (IsIntegerLiteral(text)) return IntegerOf(text);
            const std::optional<double> real = RealOf(text);
            // Beyond 2^53 a double is no longer every whole number.
            if (!real || std::fabs(*real) > 9007199254740992.0) return std::nullopt;
            return WholeOf(*real);
        }
        default: return std::nullopt;
    }
}

bool LooksNumeric(std::string_view text) {
    text = TrimBlanks(text);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) ++exponent;
        if (exponent == 0) return false;
    }
    return i == text.size();
}

bool BindKeptValue(CSqlStatement& st, int index, std::string_view text, Affinity affinity, KeepText keep) {
    if (affinity == Affinity::kText || affinity == Affinity::kBlob) return st.Bind(index, text);
    // SQLite reads an infinite number back as this text.
    if (const std::optional<double> infinity = InfinityOfText(text)) return st.Bind(index, *infinity);
    // The column keeps what is no number as the text it is.
    if (!LooksNumeric(text)) return st.Bind(index, text);

    // The common values take no more than a parse: an integer that fits an
    // integer column, and a number of at most 15 digits, which a double
    // always gives back.
    if (keep == KeepText::kSameNumber) {
        if (affinity != Affinity::kReal && IsIntegerLiteral(text))
            if (const std::optional<int64_t> i = IntegerOf(text)) return st.BindInt64(index, *i);
        if (SignificantDigits(text) <= 15)
            if (const std::optional<double> r = RealOf(text)) return st.Bind(index, *r);
    }
    // What the column would store, as the number and its text read back.
    bool isInteger = false;
    int64_t integer = 0;
    double real = 0;
    if (IsIntegerLiteral(text)) {
        if (const std::optional<int64_t> i = IntegerOf(text)) {
            isInteger = true;
            integer = *i;
        }
    }
    if (!isInteger) {
        const std::optional<double> r = RealOf(text);
        if (!r) return false;
        real = *r;
        if (affinity != Affinity::kReal) {
            if (const std::optional<int64_t> whole = WholeOf(real)) {
                isInteger = true;
                integer = *whole;
            }
        }
    } else if (affinity == Affinity::kReal) {
        real = static_cast<double>(integer);
        isInteger = false;
    }
    const std::string stored = isInteger ? std::to_string(integer) : RealText(real);
    // The text a read gave is the stored text itself: no need to compare digits.
    // More digits than the shortest text are the same number when they are
    // the double's own exact value.
    const bool same = stored == text ||
                      (keep == KeepText::kSameNumber &&
                       (DecimalOf(stored) == DecimalOf(text) ||
                        (!isInteger && std::isfinite(real) && DecimalOf(ExactText(real)) == DecimalOf(text))));
    if (!same) return false;
    return isInteger ? st.BindInt64(index, integer) : st.Bind(index, real);
}

}  // namespace ferrolyn
