/*
 * Converts the controller's 103-byte parameter record to and from a DbInfo, and merges a DbInfo
 * into a ParamId through a Dictionary. PackDbInfo and UnpackDbInfo agree on the layout: two
 * zero-terminated 50-byte names, then index, sub-index and product. MergeDbInfo reads the
 * dictionary's column keys, reference parameters and index sizes, so those must be built first.
 */
#include "model/DbInfo.h"

#include <algorithm>
#include <cstring>

#include "model/Dictionary.h"

namespace ferrolyn {
namespace {

constexpr std::string_view kBatchProductTable = "batch_product_data";

// The search is bounded to the 50-byte field; without a zero in it the name would run into the
// next field.
bool ReadName(const uint8_t* field, std::string& out) {
    const void* end = std::memchr(field, 0, kDbInfoNameSize);
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(field), static_cast<const uint8_t*>(end) - field);
    return true;
}

}  // namespace

bool PackDbInfo(const DbInfo& info, DbInfoBytes& out) {
    // Uses >= because the field must keep a terminating zero: 49 bytes is the longest name that
    // fits.
    if (info.table.size() >= kDbInfoNameSize || info.column.size() >= kDbInfoNameSize) return false;
    // Zero-filling first terminates both names and pads the rest of their fields.
    out.fill(0);
    std::copy(info.table.begin(), info.table.end(), out.begin());
    std::copy(info.column.begin(), info.column.end(), out.begin() + kDbInfoNameSize);
    // Bytes 100 to 102 follow the two 50-byte name fields.
    out[100] = info.index;
    out[101] = info.subIndex;
    out[102] = info.product;
    return true;
}

bool UnpackDbInfo(const uint8_t* bytes, DbInfo& out, std::string* reason) {
    // Reads into a local, so `out` stays untouched when either name fails.
    DbInfo info;
    if (!ReadName(bytes, info.table)) {
        if (reason) *reason = "table name without terminating zero";
        return false;
    }
    if (!ReadName(bytes + kDbInfoNameSize, info.column)) {
        if (reason) *reason = "column name without terminating zero";
        return false;
    }
    info.index = bytes[100];
    info.subIndex = bytes[101];
    info.product = bytes[102];
    out = std::move(info);
    return true;
}

uint32_t MergeDbInfo(const DbInfo& info, const Dictionary& dictionary, int indexOffset) {
    const int key = dictionary.GetColumnKey(info.table, info.column);
    if (key < 0) return 0;
    // The column key occupies bit 12 upward; the low 12 bits are left for the row.
    uint32_t id = static_cast<uint32_t>(key) << 12;
    const CParam* param = dictionary.FindParamById(id);
    if (!param) return 0;
    id |= static_cast<uint32_t>(param->GetDataType() & 0xF) << 28;

    const bool batches = info.table == kBatchProductTable;
    int dimensions = dictionary.GetTableDimensions(info.table);
    // The batch number of batch_product_data travels in the product byte.
    if (batches && dimensions == 3) dimensions = 2;

    const int index = info.index + indexOffset;
    int row;
    if (dimensions == 2)
        row = dictionary.GetFlatRecordIndex(info.table, 2, {0, index, info.subIndex});
    else if (dimensions > 2)
        row = dictionary.GetFlatRecordIndex(info.table, dimensions, {index, info.subIndex, info.product});
    else
        row = index;

    // A row or product beyond its bits would spill into the column number and
    // name another register.
    if (batches) {
        if (row < 0 || row > 0xFF || info.product > 0xF) return 0;
        // Product 5 in row 3 gives 3 * 16 + 5 = 53; capping the row at 0xFF keeps the result
        // within 12 bits.
        row = row * 16 + info.product;
    } else if (row < 0 || row > 0xFFF) {
        return 0;
    }
    return id | static_cast<uint32_t>(row);
}

}  // namespace ferrolyn
