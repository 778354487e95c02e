// The equation-set document's file and the controller's compiled
// "equation.cfg".
#include "FuzzTargets.h"

#include "EquationTestSupport.h"
#include "equations/EquationFile.h"
#include "equations/EquationSet.h"
#include "platform/Archive.h"

namespace ferrolyn::fuzz {

namespace {

const Dictionary& Dict() { return test::BuiltTemplate::Dict(); }

}  // namespace

void RunEquationSet(const std::uint8_t* data, std::size_t size) {
    QuietMessages();
    EquationSet set;
    try {
        LoadEquationSetBytes(Bytes(data, data + size), set);
    } catch (const ArchiveError&) {
        return;
    }
    Bytes stored;
    EquationSet again;
    try {
        stored = StoreEquationSetBytes(set);
        LoadEquationSetBytes(stored, again);
    } catch (const ArchiveError& e) {
        return Broken("equation_set", std::string("the saved set is refused: ") + e.what());
    }
    // Compared as the bytes the set saves as: an operand that is not a
    // number never equals itself.
    if (again.Lines().size() != set.Lines().size() || again.Name() != set.Name() ||
        again.DisableAllInitially() != set.DisableAllInitially() || StoreEquationSetBytes(again) != stored)
        return Broken("equation_set", "the saved set reads back as another set");
    // What a document holds goes to the controller through the compiler.
    CompileEquationSet(set, Dict());
}

std::vector<Bytes> EquationSetSeeds() {
    EquationSet single;
    single.Append(test::MakeLine(0, 1, {{0.0, 1, 0}}));
    return {StoreEquationSetBytes(test::PumpsSet()), StoreEquationSetBytes(single)};
}

void RunEquationCfg(const std::uint8_t* data, std::size_t size) {
    QuietMessages();
    EquationSet read;
    const DecodeResult decoded = DecodeEquationFile(Bytes(data, data + size), Dict(), read);
    if (!decoded.ok) return;
    // A line naming a parameter the dictionary lacks is kept (and reported)
    // but cannot be compiled until it is mended.
    // A file of end records only holds no line to compile.
    if (!decoded.warnings.empty() || read.Lines().empty()) return;
    // Every line read is one a user could type: the set compiles (the
    // controller's size limits aside: the file may come from elsewhere), and
    // what it compiles to reads back as the same lines and compiles to the
    // same bytes.
    const CompileResult compiled = CompileEquationSet(read, Dict(), false);
    if (!compiled.ok) return Broken("equation_cfg", "the lines read do not compile: " + compiled.message);
    EquationSet again;
    const DecodeResult redecoded = DecodeEquationFile(compiled.bytes, Dict(), again);
    if (!redecoded.ok) return Broken("equation_cfg", "the compiled file is refused: " + redecoded.error);
    if (again.Lines().size() != read.Lines().size())
        return Broken("equation_cfg", "the compiled file holds another number of lines");
    for (std::size_t i = 0; i < read.Lines().size(); ++i) {
        const CEquation& a = read.Lines()[i];
        const CEquation& b = again.Lines()[i];
        if (a.target != b.target || a.index != b.index || a.disabled != b.disabled || a.kind != b.kind ||
            a.op != b.op || a.operand != b.operand || a.displayText != b.displayText)
            return Broken("equation_cfg", "line " + std::to_string(i + 1) + " '" + a.displayText +
                                              "' reads back as '" + b.displayText + "'");
    }
    const CompileResult recompiled = CompileEquationSet(again, Dict(), false);
    if (!recompiled.ok || recompiled.bytes != compiled.bytes)
        Broken("equation_cfg", "the compiled file compiles to other bytes");
}

std::vector<Bytes> EquationCfgSeeds() {
    std::vector<Bytes> seeds;
    seeds.push_back(CompileEquationSet(test::PumpsSet(), Dict()).bytes);
    EquationSet set;
    const struct {
        int target;
        const char* text;
    } lines[] = {{2, "1.5 * USERFLOAT3"},         {1, "USERBOOL1 IF USERBOOL2 > USERBOOL3"},
                 {82, "IF USERBOOL2"},            {85, "TEMPFLOAT1 > 3 AND NOT USERBOOL4"},
                 {3, "SQRT TEMPFLOAT1 + PI"},     {101, "TEMPFLOAT1 / 2"},
                 {0, "USERBOOL1 IF USERBOOL2 > 3 AND USERBOOL3 + 4"}};
    for (const auto& l : lines) {
        CEquation line;
        line.target = l.target;
        line.index = static_cast<std::int16_t>(l.target == 85 ? 3 : l.target == 101 ? 2 : 1);
        if (test::Type(line, l.text, set).valid) set.Append(line);
    }
    seeds.push_back(CompileEquationSet(set, Dict()).bytes);
    return seeds;
}

}  // namespace ferrolyn::fuzz
