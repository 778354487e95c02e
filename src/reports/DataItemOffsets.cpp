/*
 * Sets up the three offset fields of the data-item dialog for one selected column, and converts
 * between a record number and typed offsets. Select clears every field, then asks the dictionary
 * for the table's dimensions and index sizes and puts the needed fields in use. Preset and Accept
 * read the column and fields that Select left, so Select must run first. Preset writes a record
 * number out as offsets, and Accept checks the typed texts and gets the record number back from
 * the dictionary's flat record index.
 */
#include "reports/DataItemOffsets.h"

#include <cstdio>

#include "model/ColumnInfo.h"
#include "model/Dictionary.h"
#include "platform/NumberParse.h"
#include "reports/ControllerReport.h"

namespace ferrolyn {
namespace {

constexpr const char* kBatchProductTable = "batch_product_data";

// Builds the field label: for example, word "Arm" and size 6 give "Arm #: (1 - 6)". A word too
// long for the buffer is cut by snprintf.
std::string RangeLabel(const std::string& word, int size) {
    char text[160];
    std::snprintf(text, sizeof text, "%s #: (%d - %d)", word.c_str(), 1, size);
    return text;
}

// Counts the decimal digits of n: for example, 998 gives 3. Zero and negative numbers give 1.
size_t Digits(int n) {
    size_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// A size of 0 gives maxLength 0, which means no length limit.
void UseField(OffsetField& field, const std::string& word, int size) {
    field.inUse = true;
    field.shown = true;
    field.text = "1";
    field.labelWord = word;
    field.label = RangeLabel(word, size);
    field.maximum = size;
    field.maxLength = size > 0 ? Digits(size) : 0;
}

void DropField(OffsetField& field) {
    field.inUse = false;
    field.shown = false;
    field.text = "0";
    field.maximum = 0;
    field.maxLength = 0;
}

}  // namespace

// Every "alarm_" name also contains "arm_", so alarm names are ruled out explicitly: "alarm_no" is
// not an arm index.
bool IsArmIndexColumn(const std::string& indexColumn) {
    return indexColumn.find("arm_") != std::string::npos && indexColumn.find("alarm_") == std::string::npos;
}

bool DataItemOffsets::IsBatchProduct() const {
    return column_ && column_->tableName == kBatchProductTable;
}

void DataItemOffsets::Select(const ColumnInfo* column) {
    column_ = column;
    armMark_ = false;
    instanceFixed_ = false;
    for (OffsetField& field : fields_) {
        DropField(field);
        field.label.clear();
        field.labelWord.clear();
    }
    // An instance offered here would reach the controller as 0 all the same.
    if (column && reportFile_ && ReportStoresNoInstance(*column, dictionary_)) {
        instanceFixed_ = true;
        return;
    }
    // Without a column, or with a single row, no field is in use; the hidden inner field still
    // holds "1".
    if (!column || column->maxRows == 1) {
        fields_[kOffset2].text = "1";
        return;
    }
    const std::string& table = column->tableName;
    int d = dictionary_.GetTableDimensions(table);
    if (d == 0) d = 1;
    // k 1 is the inner dimension and k 0 the outer one. The test k >= 2 - d keeps only the inner
    // field when d is 1, and both fields when d is 2. armMark_ is set even when the arm field is
    // not offered, so Accept then gives row 0.
    for (int k = 1; k >= 0; --k) {
        std::string word, indexColumn;
        int size = dictionary_.GetIndexSize(table, k, &word, &indexColumn);
        // An index size of 0 falls back to the column's row count.
        if (size == 0) size = column->maxRows;
        const bool arm = IsArmIndexColumn(indexColumn);
        if (arm) armMark_ = true;
        const bool bay = indexColumn.find("bay_") != std::string::npos;
        if (k >= 2 - d && (allowArm_ || (!arm && !bay)))
            UseField(fields_[static_cast<size_t>(k)], word, size);
    }
    // The product field's size comes from index 2 of the table.
    if (IsBatchProduct()) {
        std::string word;
        const int size = dictionary_.GetIndexSize(table, 2, &word);
        UseField(fields_[kOffset3], word, size);
    }
}

void DataItemOffsets::Preset(int row, int product) {
    if (!column_) return;
    // A row of 1 or below leaves the "1" that Select put in the fields.
    if (row > 1) {
        OffsetField& inner = fields_[kOffset2];
        OffsetField& outer = fields_[kOffset1];
        int rest = row;
        if (inner.inUse) {
            // The record number counts inner instances within outer ones
            // (as the record number of Accept does), from 1.
            const bool hasOuter = dictionary_.GetTableDimensions(column_->tableName) >= 2;
            // Example: inner size 6 and row 14 give inner (13 % 6) + 1 = 2 and outer 13 / 6 + 1 =
            // 3. Without an outer dimension, the inner field takes the whole row.
            int size = hasOuter ? dictionary_.GetIndexSize(column_->tableName, 1) : 0;
            if (size > 0) {
                inner.text = std::to_string((row - 1) % size + 1);
                rest = (row - 1) / size + 1;
            } else {
                inner.text = std::to_string(row);
                rest = 1;
            }
        }
        // When no inner field is in use, the outer field takes the row itself.
        if (outer.inUse) outer.text = std::to_string(rest);
    }
    if (fields_[kOffset3].inUse) fields_[kOffset3].text = std::to_string(product);
}

DataItemOffsets::Outcome DataItemOffsets::Accept(const std::array<std::string, 3>& texts) const {
    Outcome out;
    std::array<int, 3> values{};
    auto refuse = [&](int k, std::string message) {
        out.field = k;
        out.message = std::move(message);
        return out;
    };
    // Typed characters and the upper limit first, each named by its label.
    for (int k : {kOffset1, kOffset2}) {
        const OffsetField& field = fields_[static_cast<size_t>(k)];
        const std::string& text = texts[static_cast<size_t>(k)];
        // Only shown fields are checked here. "0" and an empty text pass this loop and are refused
        // by the range check below when their field is in use.
        if (!field.shown || text == "0") continue;
        for (char c : text)
            if (c < '0' || c > '9')
                return refuse(k, "Invalid value entered for " + field.labelWord + " #:\nInvalid character detected.");
        const std::optional<int> value = ParseNumber<int>(text);
        if (!text.empty() && (!value || *value > field.maximum))
            return refuse(k, "Invalid value entered for " + field.labelWord + " #:\nValue too large.");
    }
    // Then every field in use must hold a number from 1 to its maximum.
    for (int k : {kOffset1, kOffset2, kOffset3}) {
        const OffsetField& field = fields_[static_cast<size_t>(k)];
        if (!field.inUse) continue;
        const std::string& text = texts[static_cast<size_t>(k)];
        const std::optional<int> value = ParseNumber<int>(text);
        if (!value) return refuse(k, "Please enter an integer.");
        if (*value < 1 || *value > field.maximum)
            return refuse(k, "Please enter an integer between 1 and " + std::to_string(field.maximum) + ".");
        values[static_cast<size_t>(k)] = *value;
    }
    const bool outer = fields_[kOffset1].inUse;
    const bool inner = fields_[kOffset2].inUse;
    // Unused offsets go in as 0, and the dimension count is 2 only when the outer field is in use.
    if (outer || inner) {
        out.row = dictionary_.GetFlatRecordIndex(column_ ? column_->tableName : std::string(), outer ? 2 : 1,
                                                 {0, values[kOffset1], values[kOffset2]});
    } else {
        // When no field is in use, an arm dimension or a fixed instance gives row 0; any other
        // column gives row 1.
        out.row = armMark_ || instanceFixed_ ? 0 : 1;
    }
    out.product = fields_[kOffset3].inUse ? values[kOffset3] : 0;
    return out;
}

}  // namespace ferrolyn
