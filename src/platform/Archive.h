#pragma once
// Reader and writer for the framework-archive byte layout of the report and
// equation-set files: little-endian integers and reals, counts, tagged
// UTF-16 strings and lists of objects of one class. The files come from disk
// and from other installations, so every read is bounded by the bytes that
// are left and a bad byte raises ArchiveError with the offset where it stood.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Utf16.h"

namespace ferrolyn {

enum class ArchiveCause {
    EndOfFile,   // the bytes ended inside a value
    ReadOnly,    // storing through an archive opened for loading
    WriteOnly,   // loading through an archive opened for storing
    BadIndex,    // a value out of its range (an id, an index, a count)
    BadFormat,   // a tag, class name or schema that is not the expected one
};

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(ArchiveCause cause, std::size_t offset, const std::string& reason);
    ArchiveCause Cause() const { return cause_; }
    std::size_t Offset() const { return offset_; }
    // The reason without the offset suffix.
    const std::string& Reason() const { return reason_; }

private:
    ArchiveCause cause_;
    std::size_t offset_;
    std::string reason_;
};

class Archive {
public:
    // An archive for storing starts empty and collects bytes.
    static Archive ForStoring();
    // An archive for loading reads the given bytes; it keeps a copy.
    static Archive ForLoading(std::span<const std::uint8_t> bytes);
    static Archive ForLoading(std::string_view bytes);

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }
    // Loading: the offset of the next byte to read. Storing: bytes written.
    std::size_t Offset() const { return storing_ ? bytes_.size() : pos_; }
    std::size_t Remaining() const { return storing_ ? 0 : bytes_.size() - pos_; }
    bool AtEnd() const { return Remaining() == 0; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }

    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::int16_t ReadI16();
    std::uint32_t ReadU32();
    std::int32_t ReadI32();
    float ReadF32();
    double ReadF64();
    void ReadRaw(void* out, std::size_t n);
    std::vector<std::uint8_t> ReadRaw(std::size_t n);
    // A u16 count, or FF FF and a u32 for large ones.
    std::uint32_t ReadCount();
    // The count that ReadCount would return, without consuming it; 0 when
    // the bytes end first.
    std::uint32_t PeekCount() const;
    // A tagged UTF-16LE string, or the untagged narrow (Windows-1252) form of
    // older files; returned as UTF-8.
    std::string ReadString();

    // Storing: room for this many more bytes, to spare regrowth.
    void Reserve(std::size_t more) { if (storing_) bytes_.reserve(bytes_.size() + more); }

    void WriteU8(std::uint8_t v);
    void WriteU16(std::uint16_t v);
    void WriteI16(std::int16_t v);
    void WriteU32(std::uint32_t v);
    void WriteI32(std::int32_t v);
    void WriteF32(float v);
    void WriteF64(double v);
    void WriteRaw(const void* data, std::size_t n);
    void WriteCount(std::uint32_t n);
    // Always the tagged UTF-16LE form; the text is UTF-8.
    void WriteString(std::string_view utf8);

    // A list of objects of one class: the count, the class record before the
    // first object (new-class tag, schema 0, name) and a class reference
    // before each later one. `minBodyBytes` is the smallest body, so a count
    // the remaining bytes cannot hold is refused before anything is read.
    // Returns the count read.
    std::uint32_t ReadObjectList(std::string_view className, std::size_t minBodyBytes,
                                 const std::function<void(Archive&, std::uint32_t)>& readBody);
    void WriteObjectList(std::string_view className, std::uint32_t count,
                         const std::function<void(Archive&, std::uint32_t)>& writeBody);

    // Raises ArchiveError at `offset` (the start of the value that was bad).
    [[noreturn]] void Fail(ArchiveCause cause, std::size_t offset, const std::string& reason) const;

private:
    explicit Archive(bool storing) : storing_(storing) {}
    const std::uint8_t* Take(std::size_t n);
    void* Put(std::size_t n);
    void NeedLoading() const;
    void NeedStoring() const;

    bool storing_;
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace ferrolyn
