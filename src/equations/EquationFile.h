#pragma once
// The controller's compiled equation file "equation.cfg": a header, one
// fixed record per line with operand tags and operator codes, the constant
// pools, and a parameter record for every parameter the equations read.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "equations/EquationLine.h"
#include "base/Progress.h"

namespace ferrolyn {

class Dictionary;
class EquationSet;

constexpr const char* kControllerEquationFile = "equation.cfg";
constexpr std::size_t kEquationHeaderSize = 30;
constexpr std::size_t kEquationRecordSize = 50;
constexpr int kMaxEquationConstantBytes = 1000;
constexpr int kMaxEquationFileSize = 12000;

// Operand tags of the compiled record.
enum OperandTag : std::uint8_t {
    kTagEmpty = 0,
    kTagTempBool = 10,
    kTagTempFloat = 12,
    kTagReal = 20,
    kTagByte = 25,
    kTagAlarm = 247,
    kTagAnaOut = 248,
    kTagDigOut = 249,
    kTagTimer = 250,
    kTagUserFloat = 251,
    kTagUserBool = 252,
    kTagReference = 253,
};

struct EQUATION {
    std::uint16_t lineNumber = 0;
    std::uint16_t lineNumberAgain = 0;
    std::uint8_t enabled = 0;
    std::array<std::uint8_t, kEquationSlots> tags{};
    std::array<std::uint32_t, kEquationSlots> values{};
    std::array<std::uint32_t, 4> codes{};
    std::uint32_t reserved = 0;
};

// (tag, value) of a register target; value is the index (the file stores
// index - 1). Tag 0 for targets that are no registers.
std::pair<int, int> EncodeRegisterTag(int target, int index);
// The pool bytes a line's constants need: 1 per integer and boolean
// constant, 4 per real and PI or E.
int GetPoolSize(const CEquation& line);

struct CompileResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    int sizeEstimate = 0;  // S of the header
    std::string message;   // why nothing was compiled
};

// Compiles the set; refuses an empty set, one of comments only, a set with a
// line that does not validate (naming line and error), and one beyond the
// controller's constant and size limits.
// enforceLimits false skips only the controller's size limits (benchmarks
// time the encoding of sets far larger than a controller takes).
CompileResult CompileEquationSet(const EquationSet& set, const Dictionary& dictionary, bool enforceLimits = true);

struct DecodeResult {
    bool ok = false;
    std::string error;                  // reason and offset; nothing decoded
    std::vector<std::string> warnings;  // parameters the dictionary lacks
};

// Decodes a controller file into lines appended to set (only when the whole
// file is sound).
DecodeResult DecodeEquationFile(const std::vector<std::uint8_t>& bytes, const Dictionary& dictionary, EquationSet& set);

// For the transfer code: compiles the set into "equation.cfg" in folder.
// Returns "equation.cfg", or "" after telling the user why (busy: silently).
// The progress window comes from `progress`.
std::string WriteControllerFile(const EquationSet& set, const Dictionary& dictionary, const std::string& folder,
                                const ProgressFactory& progress);
// Reads "equation.cfg" from folder and appends its lines to set; false when
// busy, cancelled in the window `progress` makes, or the file is refused:
// why goes to `reason` when given (naming no file: the staged file's name
// means nothing to the user), else into a message.
bool ReadControllerFile(const std::string& folder, const Dictionary& dictionary, EquationSet& set,
                        const ProgressFactory& progress, std::string* reason = nullptr);

}  // namespace ferrolyn
