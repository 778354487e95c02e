#pragma once
// The 103-byte parameter record of the controller's report and equation
// files: a register named by table and column, with the instance numbers the
// controller resolves it by. Each file's writer splits a register into these
// numbers by its own rule; the merge back into a ParamId is the same for both.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ferrolyn {

class Dictionary;

constexpr size_t kDbInfoSize = 103;
constexpr size_t kDbInfoNameSize = 50;

struct DbInfo {
    std::string table;   // narrow, at most 49 bytes
    std::string column;  // narrow, at most 49 bytes
    uint8_t index = 0;
    uint8_t subIndex = 0;
    uint8_t product = 0;

    bool operator==(const DbInfo&) const = default;
};

using DbInfoBytes = std::array<uint8_t, kDbInfoSize>;

// The record's bytes: each name zero-filled in its 50-byte field, then index,
// sub-index and product. False, and out untouched, when a name does not fit
// with its terminating zero (the controller would read past the field).
bool PackDbInfo(const DbInfo& info, DbInfoBytes& out);

// Reads one record from 103 bytes. False, with reason set, when a name field
// holds no terminating zero; the bytes after a name's zero carry no meaning.
bool UnpackDbInfo(const uint8_t* bytes, DbInfo& out, std::string* reason = nullptr);

// The ParamId that the record names: column key, the parameter's data type in
// bits 28..31 and the flat row of its instance numbers (batch_product_data
// keeps the product in the low four bits). indexOffset is added to the
// record's index first, for writers that store some indexes from 0. Gives 0
// when the dictionary does not know the column or its parameter, or when the
// instance lies outside what a ParamId can hold.
uint32_t MergeDbInfo(const DbInfo& info, const Dictionary& dictionary, int indexOffset = 0);

}  // namespace ferrolyn
