#pragma once
// The instance fields of the data-item dialog: which of the three offsets a
// column needs, their labels and limits, the offsets that show a given
// record, and the record number and product the typed offsets give.
#include <array>
#include <string>

namespace ferrolyn {

class Dictionary;
struct ColumnInfo;

struct OffsetField {
    bool inUse = false;
    bool shown = false;
    int maximum = 0;
    size_t maxLength = 0;     // digits of the maximum; 0 = no limit
    std::string labelWord;    // "Arm", "Meter", "Offset" ...
    std::string label;        // "Arm #: (1 - 6)"
    std::string text;         // what the field holds
};

class DataItemOffsets {
public:
    // Offset 1 is the outer dimension, Offset 2 the inner one, Offset 3 the
    // product of batch_product_data.
    enum Field { kOffset1 = 0, kOffset2 = 1, kOffset3 = 2 };

    // Arm dimensions are offered only when allowArm; the report editor
    // never offers them (a report prints the arm it runs on). reportFile:
    // the register goes into a report file, which stores no instance for
    // some columns (ReportStoresNoInstance); those are offered without one.
    DataItemOffsets(const Dictionary& dictionary, bool allowArm, bool reportFile = false)
        : dictionary_(dictionary), allowArm_(allowArm), reportFile_(reportFile) {}

    // Sets up the fields for a newly selected column (null: none), each in
    // use with "1" or hidden.
    void Select(const ColumnInfo* column);
    // Shows the record row (above 1) and product of the selected column in
    // the fields in use: the inverse of Accept.
    void Preset(int row, int product);

    struct Outcome {
        std::string message;  // empty when accepted
        int field = -1;       // the refused field
        int row = 0;
        int product = 0;
    };
    // Checks the typed texts of the three fields and gives the record number
    // and product they name.
    Outcome Accept(const std::array<std::string, 3>& texts) const;

    const std::array<OffsetField, 3>& Fields() const { return fields_; }
    const ColumnInfo* Column() const { return column_; }
    bool HasArmDimension() const { return armMark_; }
    // The report file stores instance 0 for the selected column, so no
    // instance is offered and Accept gives row 0.
    bool InstanceFixed() const { return instanceFixed_; }

private:
    bool IsBatchProduct() const;
    const Dictionary& dictionary_;
    bool allowArm_;
    bool reportFile_;
    const ColumnInfo* column_ = nullptr;
    bool armMark_ = false;
    bool instanceFixed_ = false;
    std::array<OffsetField, 3> fields_;
};

// An index column that numbers arms ("arm_no"), as opposed to alarms.
bool IsArmIndexColumn(const std::string& indexColumn);

}  // namespace ferrolyn
