#pragma once
// Copy and paste of configuration values between tree items of the same
// kind and table, in one document or between documents. The clipboard
// carries "FerrolynConfigData": 256-byte records back to back, no header,
// little-endian whatever the host. Everything here is display-free; the
// window side only moves the bytes to and from the clipboard.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Utf16.h"
#include "views/TreeBranch.h"

namespace ferrolyn {

class CDirBase;
class CDirectory;
class CSubdirectory;
class ConfigDocument;

constexpr const char* kConfigClipboardFormatName = "FerrolynConfigData";
constexpr size_t kConfigClipRecordSize = 256;
// UTF-16 code units of the value text field, the terminating zero included.
constexpr size_t kConfigClipTextUnits = 120;
constexpr size_t kConfigClipMaxTextUnits = kConfigClipTextUnits - 1;

constexpr const char* kPasteInvalidText =
    "The paste operation cannot be completed, clipboard data invalid for this destination.";

// One value of one parameter. The text is UTF-8 here and UTF-16LE on the
// clipboard.
struct ConfigClipRecord {
    uint16_t tableId = 0;
    uint16_t slot = 0;
    uint32_t paramId = 0;
    int32_t subdirectoryIndex = 0;
    int16_t securityLevel = 0;
    std::string text;

    bool operator==(const ConfigClipRecord&) const = default;
};

// The tree node the last copy came from, kept by value: the source document
// may be closed before the paste.
struct ConfigClipSource {
    bool valid = false;
    uintptr_t document = 0;  // identity of the source document, only compared
    int kind = 0;            // CDirBase::Kind
    int directoryId = 0;     // the node's directory (its own id for a directory)
    int subdirectoryIndex = -1;
};

// The source record of a node as a copy would remember it.
ConfigClipSource MakeClipSource(const CDirBase* node, uintptr_t document = 0);

// Appends one 256-byte record. False (nothing appended) when the text needs
// more than 119 code units.
bool EncodeClipRecord(const ConfigClipRecord& record, std::vector<uint8_t>& out);

enum class ClipDecodeStatus {
    kOk,
    kEmpty,      // less than one whole record, or nothing before the zero tail
    kMalformed,  // a record that no copy writes: no text terminator, a broken
                 // surrogate pair, a level outside 0..5
};

struct ClipDecodeResult {
    ClipDecodeStatus status = ClipDecodeStatus::kEmpty;
    std::vector<ConfigClipRecord> records;
};

// Reads clipboard bytes, which may come from anywhere: whole records only,
// up to the first all-zero record (the block is zero-filled beyond the last
// record written); a trailing part-record is ignored.
ClipDecodeResult DecodeClipBlock(const uint8_t* data, size_t size);

// --- copy -------------------------------------------------------------------

struct ClipCopyResult {
    std::vector<uint8_t> block;  // empty: nothing to put on the clipboard
    size_t recordCount = 0;
    // Set when the copy was refused; the clipboard must stay as it is.
    std::string error;
};

// Copy is offered on every item but the recipe directory's own.
bool CanCopy(const CDirBase* node);

// The records of the selected item (branch.node) and of the items below it.
ClipCopyResult CopyConfigData(const ConfigDocument& doc, const TreeBranch& branch);

// --- paste ------------------------------------------------------------------

// Whether data copied from source may be pasted on target: same kind, same
// directory table, and for a single-row directory the same subdirectory.
bool CanPasteOn(const ConfigClipSource& source, const CDirBase* target);

struct ClipPasteResult {
    // False: nothing was changed (and message, when not empty, says why).
    bool applied = false;
    std::string message;
    size_t valuesSet = 0;
    size_t recordsSkipped = 0;
    // Records whose value an edit dialog would not take (type, range,
    // enumeration, width, control characters) or whose level is none of
    // the levels: left out and counted in message.
    size_t valuesRefused = 0;
};

// Writes the records into the target item (branch.node) of doc. Only values
// and security levels change; the caller updates the views and marks the
// document modified when applied is true.
ClipPasteResult PasteConfigData(ConfigDocument& doc, const TreeBranch& branch,
                                const std::vector<ConfigClipRecord>& records);
ClipPasteResult PasteConfigBlock(ConfigDocument& doc, const TreeBranch& branch, const uint8_t* data, size_t size);

}  // namespace ferrolyn
