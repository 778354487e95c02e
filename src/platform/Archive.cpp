/*
 * Holds an archive's bytes in one vector plus a read position: loading archives copy their input
 * and advance pos_ through Take, and storing archives grow the vector through Put. Every typed
 * read and write goes through those two, so the direction checks and end-of-bytes checks sit in
 * one place. Every failure throws ArchiveError from Fail, carrying the offset of the value that
 * was bad. Strings and object lists are built from the integer reads and writes, with the same
 * little-endian layout and tags in both directions.
 */
#include "platform/Archive.h"

#include <bit>
#include <cstring>

#include "platform/Cp1252.h"
#include "platform/Utf16.h"

namespace ferrolyn {

namespace {

// The framework's tags: a class record follows 0xFFFF, a reference to an
// already-read class is 0x8000 | index, and the first class read is index 1.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kFirstClassRef = 0x8001;

// Gives the text used when a failure carries no reason of its own; the return after the switch
// covers a value outside the listed causes.
std::string CauseText(ArchiveCause cause) {
    switch (cause) {
    case ArchiveCause::EndOfFile: return "unexpected end of file";
    case ArchiveCause::ReadOnly: return "archive is open for loading";
    case ArchiveCause::WriteOnly: return "archive is open for storing";
    case ArchiveCause::BadIndex: return "value out of range";
    case ArchiveCause::BadFormat: return "unexpected data";
    }
    return "archive error";
}

}  // namespace

// An empty reason is replaced by the cause's text in both places, but only what() gets the offset:
// EndOfFile at 12 with no reason gives what() "unexpected end of file at offset 12" and Reason()
// "unexpected end of file".
ArchiveError::ArchiveError(ArchiveCause cause, std::size_t offset, const std::string& reason)
    : std::runtime_error((reason.empty() ? CauseText(cause) : reason) + " at offset " +
                         std::to_string(offset)),
      cause_(cause), offset_(offset), reason_(reason.empty() ? CauseText(cause) : reason) {}

Archive Archive::ForStoring() { return Archive(true); }

// The bytes are copied, so the caller's buffer may go away once this returns.
Archive Archive::ForLoading(std::span<const std::uint8_t> bytes) {
    Archive ar(false);
    ar.bytes_.assign(bytes.begin(), bytes.end());
    return ar;
}

Archive Archive::ForLoading(std::string_view bytes) {
    Archive ar(false);
    ar.bytes_.assign(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size());
    return ar;
}

void Archive::Fail(ArchiveCause cause, std::size_t offset, const std::string& reason) const {
    throw ArchiveError(cause, offset, reason);
}

// Fail never returns, so a call in the wrong direction throws before any byte is touched.
void Archive::NeedLoading() const {
    if (storing_) Fail(ArchiveCause::WriteOnly, Offset(), "");
}

void Archive::NeedStoring() const {
    if (!storing_) Fail(ArchiveCause::ReadOnly, Offset(), "");
}

// Compares n with the bytes left instead of computing pos_ + n, which could wrap for a huge n;
// pos_ is unchanged on failure. The returned pointer stays valid because a loading archive's
// vector never grows.
const std::uint8_t* Archive::Take(std::size_t n) {
    NeedLoading();
    if (n > bytes_.size() - pos_) Fail(ArchiveCause::EndOfFile, pos_, "");
    const std::uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
}

// The returned tail pointer is valid only until the next Put, since resize may move the storage;
// callers fill it at once.
void* Archive::Put(std::size_t n) {
    NeedStoring();
    const std::size_t at = bytes_.size();
    bytes_.resize(at + n);
    return bytes_.data() + at;
}

std::uint8_t Archive::ReadU8() { return *Take(1); }

// Little-endian: bytes 34 12 give 0x1234.
std::uint16_t Archive::ReadU16() {
    const std::uint8_t* p = Take(2);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int16_t Archive::ReadI16() { return static_cast<std::int16_t>(ReadU16()); }

std::uint32_t Archive::ReadU32() {
    const std::uint8_t* p = Take(4);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t Archive::ReadI32() { return static_cast<std::int32_t>(ReadU32()); }

float Archive::ReadF32() { return std::bit_cast<float>(ReadU32()); }

// The low word comes first, matching WriteF64.
double Archive::ReadF64() {
    const std::uint64_t lo = ReadU32();
    const std::uint64_t hi = ReadU32();
    return std::bit_cast<double>(lo | (hi << 32));
}

void Archive::ReadRaw(void* out, std::size_t n) {
    const std::uint8_t* p = Take(n);
    if (n > 0) std::memcpy(out, p, n);
}

std::vector<std::uint8_t> Archive::ReadRaw(std::size_t n) {
    const std::uint8_t* p = Take(n);
    return std::vector<std::uint8_t>(p, p + n);
}

// Bytes 05 00 give 5; FF FF 00 00 01 00 give 0x10000 from the u32 that follows.
std::uint32_t Archive::ReadCount() {
    const std::uint16_t w = ReadU16();
    if (w != 0xFFFF) return w;
    return ReadU32();
}

// Reads bytes_ directly without moving pos_ and checks lengths first, so it never throws: 2 bytes
// for the short form, 6 for the escaped one.
std::uint32_t Archive::PeekCount() const {
    if (storing_ || Remaining() < 2) return 0;
    const std::uint8_t* p = bytes_.data() + pos_;
    const std::uint16_t w = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    if (w != 0xFFFF) return w;
    if (Remaining() < 6) return 0;
    return static_cast<std::uint32_t>(p[2]) | (static_cast<std::uint32_t>(p[3]) << 8) |
           (static_cast<std::uint32_t>(p[4]) << 16) | (static_cast<std::uint32_t>(p[5]) << 24);
}

// Length forms: one byte below 0xFF; otherwise FF and a u16, where FFFE marks a wide string and
// FFFF a following u32. Bytes 03 41 42 43 read as the narrow "ABC".
std::string Archive::ReadString() {
    NeedLoading();
    // Kept so that a too-long string is reported at its first length byte.
    const std::size_t start = pos_;
    bool wide = false;
    std::uint32_t length = ReadU8();
    if (length == 0xFF) {
        const std::uint16_t w = ReadU16();
        if (w == 0xFFFE) {
            // The wide tag; the length follows in the same stepped form.
            wide = true;
            length = ReadU8();
            if (length == 0xFF) {
                length = ReadU16();
                if (length == 0xFFFF) length = ReadU32();
            }
        } else if (w == 0xFFFF) {
            length = ReadU32();
        } else {
            length = w;
        }
    }
    // Computed in 64 bits so a wide u32 length times two cannot wrap before it is compared with
    // the bytes left.
    const std::uint64_t byteLength = static_cast<std::uint64_t>(length) * (wide ? 2 : 1);
    if (byteLength > Remaining())
        Fail(ArchiveCause::EndOfFile, start, "string longer than the bytes left");
    const std::uint8_t* p = Take(static_cast<std::size_t>(byteLength));
    if (!wide) return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p), length));
    std::u16string units(length, u'\0');
    for (std::uint32_t i = 0; i < length; ++i)
        units[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return Utf16ToUtf8(units);
}

void Archive::WriteU8(std::uint8_t v) { *static_cast<std::uint8_t*>(Put(1)) = v; }

void Archive::WriteU16(std::uint16_t v) {
    auto* p = static_cast<std::uint8_t*>(Put(2));
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Archive::WriteI16(std::int16_t v) { WriteU16(static_cast<std::uint16_t>(v)); }

void Archive::WriteU32(std::uint32_t v) {
    auto* p = static_cast<std::uint8_t*>(Put(4));
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Archive::WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }

void Archive::WriteF32(float v) { WriteU32(std::bit_cast<std::uint32_t>(v)); }

void Archive::WriteF64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    WriteU32(static_cast<std::uint32_t>(bits));
    WriteU32(static_cast<std::uint32_t>(bits >> 32));
}

void Archive::WriteRaw(const void* data, std::size_t n) {
    void* p = Put(n);
    if (n > 0) std::memcpy(p, data, n);
}

// 0xFFFF itself takes the long form, because ReadCount treats a short 0xFFFF as the escape: 70000
// is written FF FF 70 11 01 00.
void Archive::WriteCount(std::uint32_t n) {
    if (n < 0xFFFF) {
        WriteU16(static_cast<std::uint16_t>(n));
    } else {
        WriteU16(0xFFFF);
        WriteU32(n);
    }
}

// Lengths count UTF-16 units, not UTF-8 bytes, and the wide tag comes first: "é" (two UTF-8 bytes,
// one unit) is written FF FE FF 01 E9 00.
void Archive::WriteString(std::string_view utf8) {
    NeedStoring();
    const std::u16string units = Utf8ToUtf16(utf8);
    const std::size_t n = units.size();
    WriteU8(0xFF);
    WriteU16(0xFFFE);
    // Follows ReadString's stepped length, so a u16 length never equals the FFFF escape.
    if (n < 0xFF) {
        WriteU8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<std::uint16_t>(n));
    } else {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<std::uint32_t>(n));
    }
    auto* p = static_cast<std::uint8_t*>(Put(2 * n));
    for (std::size_t i = 0; i < n; ++i) {
        p[2 * i] = static_cast<std::uint8_t>(units[i]);
        p[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
}

// Checks the count against the bytes left before reading any object, so a corrupt count fails at
// once instead of looping through readBody.
std::uint32_t Archive::ReadObjectList(std::string_view className, std::size_t minBodyBytes,
                                      const std::function<void(Archive&, std::uint32_t)>& readBody) {
    NeedLoading();
    const std::size_t countAt = pos_;
    const std::uint32_t count = ReadCount();
    if (count > 0) {
        // The first object carries the class record; each later one two bytes.
        const std::uint64_t least = static_cast<std::uint64_t>(count) * (2 + minBodyBytes) +
                                    4 + className.size();
        // With 3 objects, minBodyBytes 8 and a five-letter class name, at least 3 × 10 + 4 + 5 =
        // 39 bytes must remain: a tag and a body per object, plus the schema word, the name-length
        // word and the name.
        if (least > Remaining())
            Fail(ArchiveCause::BadIndex, countAt, "object count larger than the file can hold");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t tagAt = pos_;
        const std::uint16_t tag = ReadU16();
        if (i == 0) {
            if (tag != kNewClassTag) Fail(ArchiveCause::BadFormat, tagAt, "expected a class record");
            const std::size_t schemaAt = pos_;
            if (ReadU16() != 0) Fail(ArchiveCause::BadFormat, schemaAt, "unknown class schema");
            const std::size_t nameAt = pos_;
            const std::uint16_t nameLength = ReadU16();
            // The length is compared before Take, so the memcmp below never reads past className.
            if (nameLength != className.size()) Fail(ArchiveCause::BadFormat, nameAt, "unexpected class name");
            const std::uint8_t* name = Take(nameLength);
            if (std::memcmp(name, className.data(), nameLength) != 0)
                Fail(ArchiveCause::BadFormat, nameAt, "unexpected class name");
        } else if (tag != kFirstClassRef) {
            Fail(ArchiveCause::BadFormat, tagAt, "expected a class reference");
        }
        // readBody must read exactly this object's fields; otherwise the next object's tag is read
        // from the wrong place.
        readBody(*this, i);
    }
    return count;
}

// Writes the layout ReadObjectList expects; a count of zero writes only the count, with no class
// record.
void Archive::WriteObjectList(std::string_view className, std::uint32_t count,
                              const std::function<void(Archive&, std::uint32_t)>& writeBody) {
    NeedStoring();
    WriteCount(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == 0) {
            WriteU16(kNewClassTag);
            WriteU16(0);
            WriteU16(static_cast<std::uint16_t>(className.size()));
            WriteRaw(className.data(), className.size());
        } else {
            WriteU16(kFirstClassRef);
        }
        writeBody(*this, i);
    }
}

}  // namespace ferrolyn
