/*
 * Checks the binary archive round trip. A storing Archive collects bytes through its Write calls
 * and hands them over with TakeBytes. A loading Archive built from those bytes returns the same
 * values through the matching Read calls, in the same order. The tests pin the exact byte layout
 * of integers, reals, length-prefixed strings, counts and object lists. They then damage or cut
 * those bytes, or use an archive against its direction, and expect an ArchiveError carrying a
 * cause and the offset of the field that failed.
 */
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrolyn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the writer on a fresh storing archive and returns everything it wrote; every expected byte
// sequence below comes from here.
Bytes Stored(const std::function<void(Archive&)>& write) {
    Archive ar = Archive::ForStoring();
    write(ar);
    return ar.TakeBytes();
}

// Copies the first n bytes of b; n must not exceed b.size().
Bytes Prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

TEST(Archive, IntegersAndRealsAreLittleEndian) {
    const Bytes b = Stored([](Archive& ar) {
        ar.WriteU8(0x12);
        ar.WriteU16(0x3456);
        ar.WriteI32(-2);
        ar.WriteF32(1.5f);
        ar.WriteF64(2.5);
    });
    // Each value goes low byte first: 0x3456 gives 56 34, -2 gives FE FF FF FF in two's
    // complement, and 1.5f, whose IEEE bits are 3FC00000, gives 00 00 C0 3F.
    EXPECT_EQ(b, (Bytes{0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
                        0, 0, 0, 0, 0, 0, 0x04, 0x40}));
    Archive in = Archive::ForLoading(b);
    EXPECT_EQ(in.ReadU8(), 0x12);
    EXPECT_EQ(in.ReadU16(), 0x3456);
    EXPECT_EQ(in.ReadI32(), -2);
    EXPECT_EQ(in.ReadF32(), 1.5f);
    EXPECT_EQ(in.ReadF64(), 2.5);
    EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, StringLengthForms) {
    struct Case { std::size_t units; Bytes head; };
    // After the marker FF FE FF, a length in UTF-16 units up to 254 takes one byte. From 255 on,
    // the length is FF followed by 16 bits, so 255 is FF FF 00 and 300 is FF 2C 01. 70000 does not
    // fit in 16 bits, so it goes as FF, then FF FF, then 32 bits: 70 11 01 00.
    const Case cases[] = {
        {0, {0xFF, 0xFE, 0xFF, 0x00}},
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}},
        {70000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        const std::string text(c.units, 'x');
        const Bytes b = Stored([&](Archive& ar) { ar.WriteString(text); });
        // Each ASCII character becomes one two-byte unit, so the total is the head plus twice the
        // character count.
        ASSERT_EQ(b.size(), c.head.size() + 2 * c.units) << c.units;
        EXPECT_EQ(Prefix(b, c.head.size()), c.head) << c.units;
        Archive in = Archive::ForLoading(b);
        EXPECT_EQ(in.ReadString(), text);
        EXPECT_TRUE(in.AtEnd());
    }
    // The text is stored as it is, not used as a format: '%' and 's' come out as the units 25 00
    // and 73 00.
    EXPECT_EQ(Stored([](Archive& ar) { ar.WriteString("%s"); }),
              (Bytes{0xFF, 0xFE, 0xFF, 0x02, 0x25, 0x00, 0x73, 0x00}));
}

TEST(Archive, StringsKeepTextOutsideAscii) {
    // The texts hold two-byte, three-byte and four-byte UTF-8 sequences, the last needing a
    // surrogate pair; each must read back byte for byte.
    for (const std::string text : {"a€b", "Итого", "\xF0\x9F\x98\x80 z"}) {
        const Bytes b = Stored([&](Archive& ar) { ar.WriteString(text); });
        Archive in = Archive::ForLoading(b);
        EXPECT_EQ(in.ReadString(), text);
    }
    // An unpaired surrogate on disk reads as the replacement character.
    Archive in = Archive::ForLoading(Bytes{0xFF, 0xFE, 0xFF, 0x01, 0x00, 0xD8});
    // The single unit 00 D8, low byte first, is D800. The expected result is the UTF-8 form of
    // U+FFFD.
    EXPECT_EQ(in.ReadString(), "\xEF\xBF\xBD");
}

TEST(Archive, ReadsTheNarrowFormOfOlderFiles) {
    // Without the FF FE FF marker, the first byte is a byte count and the bytes are narrow text;
    // here the byte 0x80 must come back as the three-byte UTF-8 euro sign.
    Archive in = Archive::ForLoading(Bytes{0x03, 0x61, 0x80, 0x62});
    EXPECT_EQ(in.ReadString(), "a€b");
    // A narrow length of 255 or more uses the FF escape as well: FF then 2C 01 announces 300
    // bytes.
    Bytes longer{0xFF, 0x2C, 0x01};
    longer.resize(3 + 300, 'q');
    Archive in2 = Archive::ForLoading(longer);
    EXPECT_EQ(in2.ReadString(), std::string(300, 'q'));
}

TEST(Archive, CountForms) {
    // A count below 0xFFFF takes two bytes. 0xFFFF itself is the escape, so it goes out as FF FF
    // followed by the 32-bit count FF FF 00 00.
    EXPECT_EQ(Stored([](Archive& ar) { ar.WriteCount(0xFFFE); }), (Bytes{0xFE, 0xFF}));
    EXPECT_EQ(Stored([](Archive& ar) { ar.WriteCount(0xFFFF); }), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
    Archive in = Archive::ForLoading(Bytes{0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00});
    EXPECT_EQ(in.ReadCount(), 70000u);
}

// Builds two objects of one class, each writing the u32 10 plus its index. The layout test and the
// damage test both start from these 27 bytes.
Bytes TwoObjects() {
    return Stored([](Archive& ar) {
        ar.WriteObjectList("CEquation", 2, [](Archive& a, std::uint32_t i) { a.WriteU32(10 + i); });
    });
}

TEST(Archive, ObjectListLayoutAndRoundTrip) {
    const Bytes b = TwoObjects();
    // The expected bytes are count 2, FF FF for a new class record, schema 0, name length 9 and
    // the name. The second object refers back to that class with 01 80 instead of a second record.
    Bytes expected{0x02, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x09, 0x00};
    for (char c : std::string("CEquation")) expected.push_back(static_cast<std::uint8_t>(c));
    for (std::uint8_t x : {10, 0, 0, 0, 0x01, 0x80, 11, 0, 0, 0}) expected.push_back(x);
    EXPECT_EQ(b, expected);

    Archive in = Archive::ForLoading(b);
    std::vector<std::uint32_t> read;
    // The call returns the stored count, 2, and calls the reader once per object, in order.
    EXPECT_EQ(in.ReadObjectList("CEquation", 4, [&](Archive& a, std::uint32_t) { read.push_back(a.ReadU32()); }), 2u);
    EXPECT_EQ(read, (std::vector<std::uint32_t>{10, 11}));
}

// Each damaged byte must be refused where it stands, never read past.
TEST(Archive, BadTagsAreRefusedWithTheirOffset) {
    struct Case { std::size_t at; std::uint8_t value; std::size_t offset; ArchiveCause cause; };
    // Positions follow the 27-byte layout: 0-1 count, 2-3 new-class tag, 4-5 schema, 6-7 name
    // length, 8-16 name, 17-20 first value, 21-22 class reference, 23-26 second value. A wrong
    // letter at 9 is reported at 6, where the name field starts.
    const Case cases[] = {
        {2, 0x01, 2, ArchiveCause::BadFormat},    // first object without a class record
        {4, 0x01, 4, ArchiveCause::BadFormat},    // schema 1
        {6, 0x08, 6, ArchiveCause::BadFormat},    // name length
        {9, 'X', 6, ArchiveCause::BadFormat},     // name text
        {21, 0x02, 21, ArchiveCause::BadFormat},  // later object: a reference to another class
        {22, 0x00, 21, ArchiveCause::BadFormat},  // later object: an object reference
        {0, 0x03, 0, ArchiveCause::BadIndex},     // a count the bytes cannot hold
    };
    for (const Case& c : cases) {
        Bytes b = TwoObjects();
        b[c.at] = c.value;
        Archive in = Archive::ForLoading(b);
        try {
            in.ReadObjectList("CEquation", 4, [](Archive& a, std::uint32_t) { a.ReadU32(); });
            ADD_FAILURE() << "byte " << c.at << " accepted";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.Offset(), c.offset) << "byte " << c.at;
            EXPECT_EQ(e.Cause(), c.cause) << "byte " << c.at;
            // The message must also carry the same offset, as the text "at offset N".
            EXPECT_NE(std::string(e.what()).find("at offset " + std::to_string(c.offset)), std::string::npos);
        }
    }
}

TEST(Archive, TruncationsAndWrongDirectionsRaise) {
    const Bytes str = Stored([](Archive& ar) { ar.WriteString("hello"); });
    // Every proper prefix of a stored string, from empty to one byte short, must raise rather than
    // return part of the text.
    for (std::size_t n = 0; n < str.size(); ++n) {
        Archive in = Archive::ForLoading(Prefix(str, n));
        EXPECT_THROW(in.ReadString(), ArchiveError) << n;
    }
    // A huge declared length is refused without allocating for it.
    Archive huge = Archive::ForLoading(Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    try {
        // The bytes are the marker, then the FF and FF FF escapes, then a 32-bit length of
        // 7FFFFFFF units. That is more than the bytes that follow, so EndOfFile is reported at
        // offset 0, the string's start.
        huge.ReadString();
        ADD_FAILURE();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.Cause(), ArchiveCause::EndOfFile);
        EXPECT_EQ(e.Offset(), 0u);
    }
    Archive out = Archive::ForStoring();
    try {
        // Reading from a storing archive raises WriteOnly; writing to a loading archive, below,
        // raises ReadOnly.
        out.ReadU32();
        ADD_FAILURE();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.Cause(), ArchiveCause::WriteOnly);
    }
    Archive in = Archive::ForLoading(Bytes{1, 2});
    try {
        in.WriteU8(1);
        ADD_FAILURE();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.Cause(), ArchiveCause::ReadOnly);
    }
}

}  // namespace
}  // namespace ferrolyn
