/*
 * Feeds byte streams to SimFrameReader and checks the frames, junk items, addresses, texts and
 * check verdicts it returns, including mini frames split across calls and frames that never end; a
 * last test checks GlobMatch patterns.
 */
#include <gtest/gtest.h>

#include "SimFrameReader.h"
#include "SimTestSupport.h"
#include "SimTypes.h"

using namespace ferrolyn::sim;
using namespace ferrolyn::sim::test;

TEST(SimFrameReader, CutsFramesOfBothFramingsAndSkipsJunk) {
    SimFrameReader tcp(false);
    // The lone 0x7F is junk because a reader without a check byte never enters the tail states;
    // the STX of the mini frame flushes it as its own item.
    std::string bytes = "zz" + TerminalFrame(7, "HI") + "\x7F" + MiniFrame(12, "DV a b ", false);
    auto items = tcp.Feed(bytes);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].framing, Framing::None);
    EXPECT_EQ(items[0].raw, "zz");
    EXPECT_EQ(items[1].framing, Framing::Terminal);
    EXPECT_EQ(items[1].address, 7);
    EXPECT_EQ(items[1].text, "HI");
    EXPECT_EQ(items[1].raw, "*07HI\r\n");
    EXPECT_EQ(items[2].raw, "\x7F");
    EXPECT_EQ(items[3].framing, Framing::Mini);
    EXPECT_EQ(items[3].address, 12);
    EXPECT_EQ(items[3].text, "DV a b ");
    EXPECT_EQ(items[3].check, CheckVerdict::NotApplicable);
}

TEST(SimFrameReader, SerialMiniFramesCarryACheckedByteAndTail) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        CheckVerdict verdict;
    };
    std::string good = MiniFrame(1, "HI", true);
    std::string bad = MiniFrame(1, "HI", true, true);
    const Case cases[] = {
        {"one write", {good}, CheckVerdict::Good},
        // The tool writes the frame, then the check byte and tail separately.
        {"two writes", {good.substr(0, 6), good.substr(6)}, CheckVerdict::Good},
        {"byte by byte", {}, CheckVerdict::Good},
        {"bad check", {bad}, CheckVerdict::Bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimFrameReader serial(true);
        std::vector<InputFrame> all;
        auto pieces = c.pieces;
        // Single-byte writes send each tail byte in its own call, so each comes back as a one-byte
        // junk item.
        if (pieces.empty())
            for (char ch : good) pieces.push_back(std::string(1, ch));
        for (const auto& p : pieces)
            for (auto& f : serial.Feed(p)) all.push_back(f);
        size_t frames = 0;
        for (auto& f : all) {
            if (f.framing != Framing::Mini) {
                // Only the 0x7F 0x00 tail may arrive on its own.
                EXPECT_TRUE(f.raw == std::string("\x7F\0", 2) || f.raw == std::string(1, '\x7F') ||
                            f.raw == std::string(1, '\0'));
                continue;
            }
            ++frames;
            EXPECT_EQ(f.text, "HI");
            EXPECT_EQ(f.address, 1);
            EXPECT_EQ(f.check, c.verdict);
        }
        EXPECT_EQ(frames, 1u);
        // A following terminal frame is still found.
        auto next = serial.Feed(TerminalFrame(3, "EQ"));
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].text, "EQ");
    }
}

TEST(SimFrameReader, BadAddressDigitsAndRunawayFrames) {
    SimFrameReader r(false);
    // 'A' is not a digit, so the frame is still terminal but has no address.
    auto items = r.Feed("*A1HI\r\n");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].framing, Framing::Terminal);
    EXPECT_EQ(items[0].address, -1);

    // A frame that never ends is given up as junk; the reader recovers.
    std::string runaway = "*01" + std::string(SimFrameReader::kMaxFrame + 10, 'x');
    // Once the pending frame passes kMaxFrame it becomes junk, and the remaining x's are Idle
    // junk, so no frame is produced.
    items = r.Feed(runaway);
    for (auto& i : items) EXPECT_EQ(i.framing, Framing::None);
    items = r.Feed(TerminalFrame(2, "HI"));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().framing, Framing::Terminal);
    EXPECT_EQ(items.back().address, 2);
}

TEST(SimGlob, Patterns) {
    // '*' matches empty text, '?' exactly one character, and a pattern without wildcards must
    // match the whole text.
    EXPECT_TRUE(GlobMatch("*", ""));
    EXPECT_TRUE(GlobMatch("DC *", "DC system_config x 5"));
    EXPECT_FALSE(GlobMatch("DC *", "DC1"));
    EXPECT_TRUE(GlobMatch("DC?", "DC1"));
    EXPECT_TRUE(GlobMatch("*flow_rate*", "DV system_config flow_rate_units"));
    EXPECT_FALSE(GlobMatch("HI", "HIX"));
}
