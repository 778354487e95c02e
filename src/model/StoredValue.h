#pragma once
// How a value moves between a database file and the document without a
// change: read in the storage class it has (an integer as that integer, a
// real number as the same double, a text as that text) and written so that
// the column's affinity stores the same value, or refused.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolyn {

class CSqlStatement;
struct StoredColumn;

// A column's affinity, from its declared type by SQLite's rules.
enum class Affinity { kText, kNumeric, kInteger, kReal, kBlob };
Affinity AffinityOfDeclaredType(std::string_view declared);

// The value of the statement's column as text: an integer in decimal, a real
// number with the fewest digits that read back as the same double and at
// least one after the point ("9.0", "0.30000000000000004", "1.0e+20"), an
// infinite one as SQLite writes it, a text or blob as its bytes, NULL empty.
std::string StoredText(CSqlStatement& st, int column);
// The same text of a value already taken from its row.
std::string StoredText(const StoredColumn& value);

// The key a row's key column names when its value is a whole number,
// whatever its storage class (3, 3.0 and '3' alike); none otherwise.
std::optional<int64_t> WholeKey(CSqlStatement& st, int column);

// A text as SQLite would take it for a numeric column (blanks around it, a
// sign, digits with a point, an exponent): the numbers such a column stores
// as a number rather than as the text.
bool LooksNumeric(std::string_view text);

enum class KeepText {
    // A number may be stored as the number it is ("1.50" as 1.5).
    kSameNumber,
    // The text must read back as itself (StoredText of what is stored):
    // "+12" or "1e3" would read back as 12 or 1000.
    kSameText,
};

// Binds a value's text at index so that a column of the affinity stores the
// value it is: a number as that integer or double, any other text as the
// text. False, with nothing bound, when the column would store another
// value instead (a number with more digits than its integer or double
// holds, or, for kSameText, a number it would write back otherwise).
bool BindKeptValue(CSqlStatement& st, int index, std::string_view text, Affinity affinity,
                   KeepText keep = KeepText::kSameNumber);

}  // namespace ferrolyn
