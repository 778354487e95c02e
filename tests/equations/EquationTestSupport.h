#pragma once
// The golden set "Pumps" and small helpers shared by the equation tests.
#include <cstdint>
#include <string>
#include <vector>

#include "BuiltTemplate.h"
#include "equations/EquationLine.h"
#include "equations/EquationParser.h"
#include "equations/EquationSet.h"

namespace ferrolyn::test {

// system_config.ref_temperature row 1 of the built template.
constexpr std::uint32_t kRefTemperature = 0x50217001;

inline CEquation MakeLine(int target, int index, std::vector<std::tuple<double, int, int>> slots, int disabled = 0) {
    CEquation line;
    line.target = target;
    line.index = static_cast<std::int16_t>(index);
    line.disabled = disabled;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        line.operand[i] = std::get<0>(slots[i]);
        line.kind[i] = std::get<1>(slots[i]);
        line.op[i] = std::get<2>(slots[i]);
    }
    return line;
}

inline CEquation Comment(const std::string& text) {
    CEquation line;
    line.target = kTargetComment;
    line.displayText = text;
    return line;
}

// ";  check pumps", TEMPBOOL1 = USERBOOL5 AND NOT TRUE, USERFLOAT2 =
// @ref_temperature * 2.5 (disabled), DIGOUT7 = ON IF TEMPBOOL1.
inline EquationSet PumpsSet() {
    EquationSet set;
    set.SetName("Pumps");
    set.Append(Comment(";  check pumps"));
    set.Append(MakeLine(0, 1, {{261.0, 5, 259}, {0.0, 1, 0}}));
    set.Append(MakeLine(3, 2, {{double(kRefTemperature), 4, 17}, {2.5, 3, 0}}, 1));
    set.Append(MakeLine(10, 7, {{2.0, 1, 6}, {1.0, 6, 0}}));
    return set;
}

// Text of a line as typed: normalized, then validated into the line.
inline LineValidation Type(CEquation& line, const std::string& text, const EquationSet& set) {
    return ValidateLine(line, NormalizeExpression(text, line.target), set, BuiltTemplate::Dict());
}

inline std::vector<std::uint8_t> Tail(const std::vector<std::uint8_t>& b, std::size_t from) {
    return std::vector<std::uint8_t>(b.begin() + static_cast<long>(std::min(from, b.size())), b.end());
}

}  // namespace ferrolyn::test
