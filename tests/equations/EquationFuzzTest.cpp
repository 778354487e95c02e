// Damaged and random input through every equation reader and the parser:
// each input loads or is refused with a reason; nothing crashes, leaks or
// trips the sanitizers (the CI runs this label under ASan/UBSan).
#include <gtest/gtest.h>

#include <random>

#include "EquationTestSupport.h"
#include "equations/EquationClip.h"
#include "equations/EquationEdit.h"
#include "equations/EquationFile.h"
#include "platform/Archive.h"
#include "base/Messages.h"

namespace ferrolyn::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs one byte image through the set-file loader, the clipboard decoder and the controller-file
// decoder in turn. Any of them may refuse it, but each accepted result is pushed on into
// validation or compilation, so the later stages see damaged data too.
void ThroughReaders(const Bytes& b) {
    EquationSet set;
    try {
        LoadEquationSetBytes(b, set);
        for (const CEquation& line : set.Lines()) {
            // Validation works on a copy, so the lines of the set being iterated and then compiled
            // stay as they were read.
            CEquation copy = line;
            ValidateLine(copy, line.GetExpressionText(), set, BuiltTemplate::Dict());
        }
        CompileEquationSet(set, BuiltTemplate::Dict());
    } catch (const ArchiveError& e) {
        // A refused set file must say where it failed: the message is expected to name an offset.
        EXPECT_NE(std::string(e.what()).find("at offset"), std::string::npos);
    }
    // The same bytes as a clipboard block: a line or nothing, and a pasted
    // line that fails validation keeps what it held.
    if (std::optional<CEquation> pasted = DecodeEquationClip(b.data(), b.size())) {
        const CEquation before = *pasted;
        if (RefreshLineText(*pasted, set, BuiltTemplate::Dict()) == kInvalidLineText) {
            EXPECT_EQ(*pasted, before);
        }
    }
    EquationSet decoded;
    const DecodeResult d = DecodeEquationFile(b, BuiltTemplate::Dict(), decoded);
    // A failed decode must give a reason and leave the output set with no lines.
    if (!d.ok) {
        EXPECT_FALSE(d.error.empty());
        EXPECT_TRUE(decoded.Lines().empty());
    } else {
        CompileEquationSet(decoded, BuiltTemplate::Dict());
    }
}

// Four valid images to damage: the stored PumpsSet file, its compiled controller file, a compiled
// one-line set, and the clipboard block of PumpsSet's third line.
std::vector<Bytes> Goldens() {
    EquationSet single;
    single.Append(MakeLine(0, 1, {{0.0, 1, 0}}));
    const EquationClipImage clip = EncodeEquationClip(PumpsSet().Lines()[2]);
    return {StoreEquationSetBytes(PumpsSet()), CompileEquationSet(PumpsSet(), BuiltTemplate::Dict()).bytes,
            CompileEquationSet(single, BuiltTemplate::Dict()).bytes, Bytes(clip.begin(), clip.end())};
}

TEST(EquationFuzz, TruncationsAndBytePatterns) {
    RecordingMessageBackend messages;
    ScopedMessageBackend scoped(&messages);
    for (const Bytes& golden : Goldens()) {
        ASSERT_FALSE(golden.empty());
        // Every proper prefix, from the empty input to one byte short, so each field is cut at
        // every point.
        for (std::size_t n = 0; n < golden.size(); ++n) ThroughReaders(Bytes(golden.begin(), golden.begin() + static_cast<long>(n)));
        for (std::size_t i = 0; i < golden.size(); ++i) {
            // Each byte in turn is forced to 0x00 and then 0xFF: for an N-byte image that is 2N
            // damaged copies besides its N prefixes.
            for (std::uint8_t v : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
                Bytes b = golden;
                b[i] = v;
                ThroughReaders(b);
            }
        }
    }
}

TEST(EquationFuzz, SeededMutations) {
    RecordingMessageBackend messages;
    ScopedMessageBackend scoped(&messages);
    // A fixed seed makes every run apply the same mutations, so a failing input can be reproduced.
    std::mt19937 rng(20261212);
    for (const Bytes& golden : Goldens()) {
        for (int round = 0; round < 3000; ++round) {
            Bytes b = golden;
            // One to six edits per round, each an overwrite, a single-bit flip, an insertion or a
            // deletion; the last two shift every later field.
            const int edits = 1 + static_cast<int>(rng() % 6);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = rng() % b.size();
                switch (rng() % 4) {
                case 0: b[at] = static_cast<std::uint8_t>(rng()); break;
                case 1: b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
                case 2: b.insert(b.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng())); break;
                // Deletion keeps at least one byte, so the next rng() % b.size() never divides by
                // zero.
                default: if (b.size() > 1) b.erase(b.begin() + static_cast<long>(at)); break;
                }
            }
            ThroughReaders(b);
        }
    }
}

TEST(EquationFuzz, RandomTokenStrings) {
    // Pieces mix keywords, operators, names and numbers in and out of range, and broken fragments
    // such as a bare "@" or "USERBOOL-5".
    static const char* const kPieces[] = {
        "NOT", "AND", "OR", "XOR", "IF", "IFF", "ENDIF", ">", "<=", "=", "!=", "+", "-", "*", "/", "POW", "ABS",
        "SQRT", "SQR", "EXP", "LN", "LOG", "ANOP", ":=", "NULL", "TRUE", "PI", "E", "0", "255", "256", "-3.5",
        "1E300", "USERBOOL1", "USERFLOAT100", "TIMER16", "ANA_OUT3", "TEMPBOOL1", "TEMPFLOAT1", "DIGOUT2",
        "@1344368641", "@", "@12", "x", " ", "", "-", "9999999999999999999999", "USERBOOL-5", ".", "e5"};
    EquationSet set;
    set.Append(MakeLine(0, 1, {{0, 1, 0}}));
    set.Append(MakeLine(2, 1, {{1.5, 3, 0}}));
    const int targets[] = {0, 1, 2, 3, 10, 82, 85, 99, 101, 106};
    std::mt19937 rng(4242);
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        const int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            text += kPieces[rng() % std::size(kPieces)];
            // A space follows only two pieces in three, so tokens often run together and
            // normalisation must split them.
            if (rng() % 3) text += ' ';
        }
        CEquation line;
        line.target = targets[rng() % std::size(targets)];
        line.index = 1;
        const CEquation before = line;
        const LineValidation v = ValidateLine(line, NormalizeExpression(text, line.target), set, BuiltTemplate::Dict());
        // A refused text must leave the line untouched.
        if (!v.valid) {
            EXPECT_EQ(line, before) << text;
            continue;
        }
        // Comments are free text with no expression to revalidate.
        if (line.IsComment()) continue;
        // Whatever validates keeps validating from its own canonical text.
        CEquation again = line;
        EXPECT_TRUE(ValidateLine(again, v.expression, set, BuiltTemplate::Dict()).valid) << text << " -> " << v.expression;
    }
}

}  // namespace
}  // namespace ferrolyn::test
