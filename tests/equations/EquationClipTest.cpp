/*
 * Tests the fixed 112-byte clip block that EncodeEquationClip writes for one line and
 * DecodeEquationClip reads back. It also tests the line format from EncodeEquationLineClip, which
 * puts the same block first and the line's display text after it. Block and Decode wrap the
 * encoder and decoder in byte vectors. PutU32 patches one little-endian word so a test can damage
 * a single field and check that decoding refuses it. The tests cover round trips, exact byte
 * offsets, and which short or damaged inputs give no line.
 */
#include "equations/EquationClip.h"

#include <gtest/gtest.h>

#include <cstring>

#include "EquationTestSupport.h"

namespace ferrolyn::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the encoder's image into a vector so tests can slice, resize and patch it like any
// clipboard payload.
Bytes Block(const CEquation& line) {
    const EquationClipImage image = EncodeEquationClip(line);
    return Bytes(image.begin(), image.end());
}

std::optional<CEquation> Decode(const Bytes& b) { return DecodeEquationClip(b.data(), b.size()); }

// Writes v low byte first at byte offset at; for example, 107 at 8 gives bytes 107, 0, 0, 0 at
// offsets 8 to 11. Nothing checks bounds, so at + 3 must lie inside b.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(EquationClip, EveryFieldSurvivesTheBlock) {
    const EquationSet pumps = PumpsSet();
    // Comments are skipped here because their text does not come back from the block; the end of
    // this test checks that.
    for (const CEquation& line : pumps.Lines()) {
        if (line.IsComment()) continue;
        const std::optional<CEquation> back = Decode(Block(line));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->target, line.target);
        EXPECT_EQ(back->index, line.index);
        EXPECT_EQ(back->disabled, line.disabled);
        EXPECT_EQ(back->operand, line.operand);
        EXPECT_EQ(back->kind, line.kind);
        EXPECT_EQ(back->op, line.op);
    }
    // A negative index and a flagged operator keep their bits.
    CEquation odd = MakeLine(82, -3, {{1.0, 2, kTokIf}, {-2.5e9, 3, kTokAnd | kNotFlag}, {4.0, 2, 0}}, 1);
    // Each call encodes and decodes a fresh block, so both checks stand alone.
    EXPECT_EQ(Decode(Block(odd))->index, -3);
    EXPECT_EQ(Decode(Block(odd))->op, odd.op);
    // A comment's text does not travel: it comes back empty.
    EXPECT_EQ(Decode(Block(Comment(";  check pumps")))->displayText, ";  ");
}

TEST(EquationClip, LayoutIsLittleEndianWithUnusedBytesZero) {
    // The offsets checked below come from this line: target word at 8, 16-bit index at 12,
    // disabled word at 16, operand doubles from 24 (the second at 32), kind words from 64 and
    // operator words from 84.
    const CEquation line = PumpsSet().Lines()[2];  // USERFLOAT2 = @ref_temperature * 2.5, disabled
    const Bytes b = Block(line);
    ASSERT_EQ(b.size(), 112u);
    EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 12), (Bytes{3, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 14), (Bytes{2, 0}));
    EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 20), (Bytes{1, 0, 0, 0}));
    double second = 0;
    std::memcpy(&second, &b[32], 8);
    EXPECT_EQ(second, 2.5);
    EXPECT_EQ(Bytes(b.begin() + 64, b.begin() + 68), (Bytes{4, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 84, b.begin() + 88), (Bytes{17, 0, 0, 0}));
    // Padding and unused bytes must be zero, so the same line always gives the same 112 bytes.
    for (std::size_t at : {0, 1, 2, 3, 4, 5, 6, 7, 14, 15, 20, 21, 22, 23, 104, 105, 106, 107, 108, 109, 110, 111})
        EXPECT_EQ(b[at], 0) << at;
}

TEST(EquationClip, BlocksALineCannotHoldAreRefused) {
    const Bytes good = Block(PumpsSet().Lines()[1]);
    // A block one byte short is refused, and so is a null pointer even when the size claims a full
    // block.
    EXPECT_FALSE(Decode(Bytes(good.begin(), good.end() - 1)).has_value());
    EXPECT_FALSE(DecodeEquationClip(nullptr, 112).has_value());
    Bytes longer = good;
    // Bytes past the first 112 are ignored, so a longer clipboard payload still decodes.
    longer.resize(200, 0xEE);
    EXPECT_TRUE(Decode(longer).has_value());

    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Each case overwrites one 32-bit field of a good block. The target is at 8, and the kind
    // words sit at 64 + 4i, so 64 + 4 is the second kind and 64 + 16 the fifth. The operator words
    // sit at 84 + 4i, so 84 + 8 is the third. Every case must decode to nothing.
    const Case cases[] = {
        {"target past the last", 8, 107},
        {"negative target", 8, 0xFFFFFFFF},
        {"kind past the last", 64 + 4, 8},
        {"negative kind", 64 + 16, 0x80000000},
        {"operator token past the last", 84, 27},
        {"operator with a stray bit", 84 + 8, 0x200 | 3},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        PutU32(b, c.at, c.value);
        EXPECT_FALSE(Decode(b).has_value()) << c.what;
    }
    // A NaN placed in the second operand (offset 24 + 8) is refused rather than carried into a
    // line.
    Bytes nan = good;
    const double value = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(&nan[24 + 8], &value, 8);
    EXPECT_FALSE(Decode(nan).has_value());
}

// Our own format: the block, then the line's text, so a comment keeps it.
TEST(EquationClip, TheLineFormatCarriesTheText) {
    // The UTF-8 em dash checks that multibyte text survives the line format.
    const CEquation comment = Comment(";  check pumps \xE2\x80\x94 daily");
    const CEquation bare = Comment("no prefix, 100%");
    const CEquation pumpLine = PumpsSet().Lines()[2];
    for (const CEquation* line : {&comment, &bare, &pumpLine}) {
        const Bytes b = EncodeEquationLineClip(*line);
        // The line format always starts with exactly the block, whatever the text.
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 112), Block(*line));
        const std::optional<CEquation> back = DecodeEquationLineClip(b.data(), b.size());
        ASSERT_TRUE(back.has_value()) << line->displayText;
        EXPECT_EQ(*back, *line);
    }

    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::string> text;  // none: refused
    };
    // A block with target 107 is refused however good the text after it is.
    Bytes refusedBlock = Block(comment);
    PutU32(refusedBlock, 8, 107);
    // Text of exactly kMaxEquationClipText bytes is accepted, and one more byte is refused.
    const std::string longest(kMaxEquationClipText, 'x');
    auto withText = [&](const std::string& text) {
        Bytes b = Block(comment);
        b.insert(b.end(), text.begin(), text.end());
        return b;
    };
    // A block with no text gives an empty display text. An invalid byte such as 0xFF is replaced
    // by the UTF-8 replacement character instead of refusing the line.
    const Case cases[] = {
        {"block alone", Block(comment), std::string()},
        {"shorter than the block", Bytes(111, 0), std::nullopt},
        {"block a line cannot hold", refusedBlock, std::nullopt},
        {"malformed text", withText("a\xFF"), std::string("a\xEF\xBF\xBD")},
        {"longest text", withText(longest), longest},
        {"text too long", withText(longest + "x"), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<CEquation> line = DecodeEquationLineClip(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(line.has_value(), c.text.has_value()) << c.what;
        if (line) {
            EXPECT_EQ(line->displayText, *c.text) << c.what;
        }
    }
}

}  // namespace
}  // namespace ferrolyn::test
