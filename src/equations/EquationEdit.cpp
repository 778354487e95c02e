/*
 * Window-free rules for editing an equation set: inserting, removing and swapping rows in the
 * vector MutableLines exposes, listing a line by revalidating its expression, the register index a
 * line-dialog target allows or takes, the text of register and parameter references, the
 * calculator button table, and paging listed texts to a print sink. The functions share no state;
 * the index helpers build on EquationIndexLimit, and the row edits work directly on the set's line
 * vector.
 */
#include "equations/EquationEdit.h"

#include <cstdio>
#include <utility>

#include "equations/EquationParser.h"
#include "equations/EquationSet.h"
#include "model/Dictionary.h"
#include "model/Param.h"
#include "platform/NumberParse.h"
#include "base/PrintSink.h"

namespace ferrolyn {

std::size_t InsertLine(EquationSet& set, std::optional<std::size_t> selected, CEquation line) {
    std::vector<CEquation>& lines = set.MutableLines();
    // The new row is one past the selection when the selection names an existing row, else 0: with
    // rows 0 to 4 and row 2 selected the line lands at 3, while a stale selection of 7 puts it
    // first.
    const std::size_t row = selected && *selected < lines.size() ? *selected + 1 : 0;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(row), std::move(line));
    return row;
}

bool RemoveLine(EquationSet& set, std::size_t row) {
    if (row >= set.Lines().size()) return false;
    std::vector<CEquation>& lines = set.MutableLines();
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
    return true;
}

std::optional<std::size_t> MoveLine(EquationSet& set, std::size_t row, bool up) {
    const std::size_t count = set.Lines().size();
    // The row must exist, up needs a row above it and down a row below it: with 3 rows,
    // MoveLine(2, false) returns nothing and MoveLine(2, true) swaps rows 2 and 1 and returns 1.
    if (row >= count || (up && row == 0) || (!up && row + 1 >= count)) return std::nullopt;
    const std::size_t other = up ? row - 1 : row + 1;
    std::vector<CEquation>& lines = set.MutableLines();
    std::swap(lines[row], lines[other]);
    return other;
}

std::string RefreshLineText(CEquation& line, const EquationSet& set, const Dictionary& dictionary) {
    // A comment's text is the user's own: validating it would add a prefix
    // to one stored without it, and the next save would write that.
    if (line.IsComment()) return line.displayText;
    const std::string expression = line.GetExpressionText();
    // ValidateLine works on the line itself, so a valid expression rewrites the stored slots and
    // text; only the returned preview is used for the listing.
    const LineValidation v = ValidateLine(line, expression, set, dictionary);
    return v.valid ? v.preview : kInvalidLineText;
}

int EquationIndexLimit(int target) {
    // Every target from kTargetTempBool to kTargetUserFloat accepts 1 to 100 and alarms 1 to 10;
    // for any other target the 0 turns range checking off.
    if (target >= kTargetTempBool && target <= kTargetUserFloat) return 100;
    if (target == kTargetAlarm) return 10;
    return 0;
}

std::string InvalidOffsetText(int limit) {
    return "Invalid assignment offset.\nPlease enter a valid offset: (1 - " + std::to_string(limit) + ")";
}

bool EquationIndexEditable(int target) { return EquationIndexLimit(target) > 0; }

bool EquationIndexEditableOnChoice(int target) { return EquationIndexEditable(target) || target == kTargetComment; }

int EquationIndexForTarget(int target) {
    // Each range maps by a fixed offset: a digital output target t gives t - 3 and an analog
    // output t - 99. The timer test has no upper bound and comes after the output tests, so any
    // output range above kTargetTimerFirst is taken first.
    if (target >= kTargetDigOutFirst && target <= kTargetDigOutLast) return target - 3;
    if (target >= kTargetAnaOutFirst && target <= kTargetAnaOutLast) return target - 99;
    if (target >= kTargetTimerFirst && target != kTargetComment) return target - 82;
    return 1;
}

int ReadIndexText(std::string_view text) {
    // Read as a 16-bit integer with surrounding spaces and a leading plus allowed; text that does
    // not parse gives 0.
    return ParseNumber<std::int16_t>(text, {.blanks = NumberSyntax::Blanks::Spaces, .plus = true}).value_or(0);
}

std::string EquationRegisterText(std::uint32_t number) {
    char text[24];
    // %07lu zero-pads to seven digits, so 42 gives " @0000042 "; larger numbers keep all their
    // digits, and 24 chars hold the ten digits of any 32-bit value.
    std::snprintf(text, sizeof text, " @%07lu ", static_cast<unsigned long>(number));
    return text;
}

std::uint32_t ParameterReference(std::uint32_t id, const Dictionary& dictionary) {
    const CParam* param = dictionary.FindParamById(id);
    if (!param) return id;
    // The low 28 bits of the id are kept and the data type, masked to four bits, replaces the top
    // nibble: id 0x10000123 with data type 2 gives 0x20000123.
    return (id & 0x0FFFFFFFu) | (static_cast<std::uint32_t>(param->GetDataType() & 0xF) << 28);
}

// Each button pairs a control id with its caption; the digits run in keypad order from 7-8-9, and
// ids 2028 and 2029 have no entry.
const std::array<EquationButton, 29> EquationCalculatorButtons = {{
    {2007, "7"},   {2008, "8"},   {2009, "9"},    {2010, "4"},   {2011, "5"},   {2012, "6"},
    {2013, "1"},   {2014, "2"},   {2015, "3"},    {2016, "0"},   {2017, "."},   {2018, "+"},
    {2019, "-"},   {2020, "*"},   {2021, "/"},    {2022, "<"},   {2023, "<="},  {2024, ">"},
    {2025, ">="},  {2026, "="},   {2027, "!="},   {2030, "NOT"}, {2031, "ABS"}, {2032, "AND"},
    {2033, "POW"}, {2034, "OR"},  {2035, "IF"},   {2036, "XOR"}, {2037, "ENDIF"},
}};

void PrintEquationLines(IPrintSink& sink, const std::string& path, const std::vector<std::string>& texts,
                        std::time_t now) {
    const int cy = sink.LineHeight();
    sink.Text(0, 1, path + " - Printed " + FormatPrintTime(now));
    // The body starts four line heights down, below the title written at y 1.
    int y = 4 * cy;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        sink.Text(0, y, texts[i]);
        y += cy;
        // No empty page after the last line.
        if (y > 55 * cy && i + 1 < texts.size()) {
            // y is the next line's position, so the break comes once row 55 has been printed:
            // later pages hold rows 0 to 55, 56 lines, while the first page, starting at row 4,
            // holds 52.
            sink.NewPage();
            y = 0;
        }
    }
}

}  // namespace ferrolyn
