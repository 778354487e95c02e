#pragma once
// The controller's report file of one report slot: the layout as elements of
// 76 bytes, the texts of the literal items and one parameter record per
// register. The controller prints delivery tickets from it, so the writer
// refuses anything it cannot store exactly, and the reader is its inverse.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/DbInfo.h"
#include "reports/ReportLayout.h"
#include "base/Progress.h"

namespace ferrolyn {

class Dictionary;

constexpr int kMaxReportItems = 499;                    // 500 elements with the form-feed item
constexpr size_t kMaxControllerReportSize = 1u << 20;  // larger than any legal report
constexpr size_t kMaxLiteralBytes = 255;

// The register slot of an element whose item has no record: beyond any
// record number (a report names at most 998), positive as 16 bits or 32.
constexpr uint32_t kNoRecord = 0x7FFF;

struct ControllerReportBytes {
    std::vector<uint8_t> bytes;
    std::string error;  // the message for the user when refused
    // Items written without their record ("... was found to be corrupt"),
    // for the user; they do not stop the file.
    std::vector<std::string> notes;
    bool ok() const { return error.empty(); }
};

struct ControllerReportLayout {
    std::optional<ReportLayout> layout;
    std::string error;  // reason and offset when refused
    bool ok() const { return layout.has_value(); }
};

// Whether the report file stores instance 0 for every register of the
// column, whatever instance was chosen: an arm column ("arm_" in its name) of
// a table of fewer than two dimensions, which the controller prints for the
// arm the report runs on. No instance is offered for such a column.
bool ReportStoresNoInstance(const ColumnInfo& column, const Dictionary& dictionary);

// The record that names register v of a column, by the report files' split:
// arm and bay indexes are stored from 0, others from 1. False, with a reason,
// when a number does not fit its byte.
bool SplitReportRegister(const ColumnInfo& descriptor, uint32_t v, const Dictionary& dictionary, DbInfo& out,
                         std::string* reason = nullptr);
// The register a record names (0 when the dictionary does not know it).
uint32_t MergeReportRegister(const DbInfo& info, const Dictionary& dictionary);

// The file's bytes. An indexed item whose parameter has more values than
// texts becomes a data item in the layout too (the controller prints it so).
ControllerReportBytes BuildControllerReport(ReportLayout& layout, const Dictionary& dictionary);
// The layout a file holds, with texts read in the given character set.
ControllerReportLayout ParseControllerReport(const std::vector<uint8_t>& bytes, const Dictionary& dictionary,
                                             int characterSet = 0);

// For the file transfer. Writes the slot's file into folder (replaced only
// when complete) and returns its name, or "" after telling the user why
// (nothing while the program is busy). The progress window comes from
// `progress`.
std::string BuildUploadFile(ReportLayout& layout, int slot, const std::string& folder, const Dictionary& dictionary,
                            const ProgressFactory& progress);
// Reads the slot's file from folder; the layout, or the reason it was
// refused ("" reason while the program is busy or the file cannot be read).
ControllerReportLayout LoadControllerReport(int slot, const std::string& folder, const Dictionary& dictionary);

}  // namespace ferrolyn
