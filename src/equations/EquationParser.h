#pragma once
// The equation language: normalization of typed text, the parser that fills
// a line's operand and operator slots, and the validation every caller runs
// before it accepts a line.
#include <cstddef>
#include <string>
#include <string_view>

#include "equations/EquationLine.h"

namespace ferrolyn {

class Dictionary;
class EquationSet;

enum ParseResult : int {
    PARSE_OK = 0,
    PARSE_NO_VALUE = 1,
    PARSE_UNRECOGNIZED = 2,
    PARSE_INVALID_REGISTER = 3,
    PARSE_INDEX_OUT_OF_RANGE = 4,
    PARSE_SYNTAX_ERROR = 5,
    PARSE_MISSING_OPERAND = 6,
    PARSE_ILLEGAL_BOOLEAN = 7,
    PARSE_TOO_MANY_OPERATIONS = 8,
    PARSE_TEMP_UNDEFINED = 9,
    PARSE_OPERATOR_BEFORE_IF = 10,
    PARSE_READ_ERROR = 11,
    PARSE_WRITE_ERROR = 12,
};

// "PARSE OK" ... "ERROR WRITING TO FILE".
const char* ParseResultText(int code);
// "Error %d - %s".
std::string ParseErrorText(int code);

struct ParseOutcome {
    ParseResult result = PARSE_OK;
    // The token where parsing stopped (the last token for the end checks),
    // as offset and length in the parsed text; 0, 0 for an empty text.
    std::size_t offset = 0;
    std::size_t length = 0;
    // Why, when the result's own text does not say: a line the language
    // takes but the controller file cannot carry as written.
    const char* reason = nullptr;
};

// Upper-cases and puts blanks around operator tokens; comment lines (target
// 99) are returned unchanged.
std::string NormalizeExpression(std::string_view text, int target);

// Fills line's operand, kind and operator slots from the text; target and
// index are read, not changed. On failure the slots hold a partial parse:
// parse into a copy when the line must survive (ValidateLine does).
ParseOutcome Parse(CEquation& line, std::string_view text, const EquationSet& set, const Dictionary& dictionary);

struct LineValidation {
    bool valid = false;
    ParseOutcome outcome;
    std::string expression;  // the canonical expression text when valid
    std::string preview;     // the listed text when valid, else "Error %d - %s" and any reason
};

// Parses the expression for the line and, when it is valid, stores the
// slots and the preview as the line's display text. An invalid line keeps
// everything it had.
LineValidation ValidateLine(CEquation& line, std::string_view expression, const EquationSet& set,
                            const Dictionary& dictionary);

// The register index a target accepts: USERBOOL, USERFLOAT and the
// temporaries 1..100, alarms 1..10; outputs and timers the one their target
// fixes. False for comment and unused lines' indexes never matter.
bool TargetIndexInRange(int target, int index);

}  // namespace ferrolyn
