#pragma once
// The parameter tree of a configuration: directories (one per table or
// instance group), their subdirectories (one per row or screen) and the
// parameters (one per column, holding the value of every row as text).
//
// Ownership: a directory owns its subdirectories and every parameter list
// handed to it (AdoptParamList / SetSubdirectoryParams); subdirectories only
// point at a list, and several subdirectories may share one. A ParamList owns
// its parameters and keeps their next links in list order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolyn {

class CDirectory;

// Data-type codes of a parameter, as stored in ParamId bits 28..31.
enum ParamDataType : uint8_t {
    kTypeText = 0,
    kTypeInteger = 3,
    kTypeReal4 = 4,
    kTypeReal = 5,
    kTypeIPv4 = 13,
};

enum ParamFlags : uint16_t {
    kParamEnumerated = 0x0001,
    kParamReadOnly = 0x0002,
};

// Names of security levels 0..5; level 5 is hidden and has no name.
extern const std::array<std::string, 6> SecurityLevelNames;

// The static description of one column.
struct s_tarn_static_data_rec {
    uint16_t id = 0;            // var_columns id
    uint16_t flags = 0;         // ParamFlags
    uint8_t dataType = 0;       // ParamDataType
    uint8_t tableId = 0;        // high byte of the column key
    uint16_t columnNumber = 0;  // low byte of the column key
    uint16_t slotCount = 0;     // the table's max_rows
    float minimum = 0.0f;
    float maximum = 0.0f;       // text: maximum length; enumerations: above the text count marks a bit mask
    uint8_t width = 0;
    uint8_t decimals = 0;
    std::string format;
    std::string displayName;
    std::string helpText;
    std::string comment;
};

class CDirBase {
public:
    enum Kind : int { kDirectory = 0, kSubdirectory = 2 };
    explicit CDirBase(int kind) : kind_(kind) {}
    int GetKind() const { return kind_; }

private:
    int kind_;
};

class CParam : public s_tarn_static_data_rec {
public:
    // slotCount value slots (at least one).
    explicit CParam(int slotCount = 0);
    virtual ~CParam() = default;
    CParam(const CParam&) = delete;
    CParam& operator=(const CParam&) = delete;

    unsigned GetId() const { return id; }
    CParam* GetNext() const { return next_; }
    void SetNext(CParam* next) { next_ = next; }
    const std::string& ColumnName() const { return columnName_; }
    void SetColumnName(std::string name) { columnName_ = std::move(name); }
    const std::string& GetDisplayName() const { return displayName; }
    const std::string& GetHelpText() const { return helpText; }
    int GetDataType() const { return dataType; }
    int GetTableId() const { return tableId; }
    int GetColumnNumber() const { return columnNumber; }
    float GetMinimum() const { return minimum; }
    float GetMaximum() const { return maximum; }
    bool IsEnumerated() const { return (flags & kParamEnumerated) != 0; }
    bool IsReadOnly() const { return (flags & kParamReadOnly) != 0; }

    const std::vector<std::string>& EnumTexts() const { return enumTexts_; }
    void AddEnumText(std::string text) { enumTexts_.push_back(std::move(text)); }
    // Text n; an index outside the texts gives the index itself as text, so a
    // value pulled from a controller outside the enumeration still shows.
    std::string GetEnumText(int index) const;

    // 0..5; anything else (the stored -1 for "none" included) reads 0.
    int GetSecurityLevel() const;
    int GetStoredSecurityLevel() const { return securityLevel_; }
    void SetSecurityLevel(int level) { securityLevel_ = static_cast<int8_t>(level); }

    int GetSlotCount() const { return static_cast<int>(values_.size()); }
    // Slot n's text; a slot outside the array reads as an empty text.
    const std::string& GetValue(int slot) const;
    // False (and nothing changes) for a slot outside the array.
    bool SetValue(std::string text, int slot);
    // Whether slot n has been given a value since the parameter was made: a
    // slot whose row a file lacked holds nothing to write back.
    bool HasValue(int slot) const;

    int GetEditSlot() const { return editSlot_; }
    void SetEditSlot(int slot) { editSlot_ = slot; }

    // type << 28 | table << 20 | column << 12 | row (12 bits).
    uint32_t GetParamId(int row) const;

    // The text of slot n as shown and as sent.
    std::string FormatValue(int slot) const;
    // Enumeration text of a value, or the ", "-joined texts of its set bits
    // when the parameter is a bit mask (maximum above the text count).
    std::string FormatEnumValue(uint32_t value) const;
    std::string FormatEnumValue64(uint64_t value) const;
    // Input hint of the edit dialog.
    std::string GetRangeText() const;
    // Comment column of the list view.
    std::string GetCommentText() const;

private:
    std::vector<std::string> enumTexts_;
    std::string columnName_;
    std::vector<std::string> values_;
    std::vector<bool> held_;
    int8_t securityLevel_ = 0;
    CParam* next_ = nullptr;
    int editSlot_ = 0;
};

// The value an edit stores: a number as it is formatted (5 in a two-decimal
// column becomes 5.00); texts and enumerations as given.
void StoreEditedValue(CParam& param, int slot, const std::string& newText);

// The parameters of one subdirectory in list order. Several subdirectories
// may share a longer list, so the walk stops after the subdirectory's own
// count as well as at the list's end.
class ParamRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CParam;
        using difference_type = std::ptrdiff_t;
        using pointer = CParam*;
        using reference = CParam&;

        iterator() = default;
        iterator(CParam* param, int left) : param_(left > 0 ? param : nullptr), left_(left) {}
        CParam& operator*() const { return *param_; }
        CParam* operator->() const { return param_; }
        iterator& operator++() {
            param_ = --left_ > 0 ? param_->GetNext() : nullptr;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return param_ == other.param_; }

    private:
        CParam* param_ = nullptr;
        int left_ = 0;
    };

    ParamRange(CParam* first, int count) : first_(first), count_(count) {}
    iterator begin() const { return {first_, count_}; }
    iterator end() const { return {}; }

private:
    CParam* first_;
    int count_;
};

// An owned, singly linked list of parameters in load order.
class ParamList {
public:
    ParamList() = default;
    ParamList(ParamList&&) noexcept = default;
    ParamList& operator=(ParamList&&) noexcept = default;
    ParamList(const ParamList&) = delete;
    ParamList& operator=(const ParamList&) = delete;

    // Appends and links; returns the parameter.
    CParam* Append(std::unique_ptr<CParam> param);
    CParam* First() const { return items_.empty() ? nullptr : items_.front().get(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::vector<std::unique_ptr<CParam>>& Items() const { return items_; }

private:
    std::vector<std::unique_ptr<CParam>> items_;
};

// The previous generation's program code of a column and the directory code
// it is sent under; error holds what the user is told when there is none.
struct ProgramCodeLookup {
    int code = -1;
    std::string directoryCode;
    std::string error;
    bool Found() const { return error.empty(); }
};

class CSubdirectory : public CDirBase {
public:
    CSubdirectory() : CDirBase(kSubdirectory) {}
    virtual ~CSubdirectory() = default;
    CSubdirectory(const CSubdirectory&) = delete;
    CSubdirectory& operator=(const CSubdirectory&) = delete;

    int GetIndex() const { return index_; }
    int GetParamCount() const { return paramCount_; }
    void SetParamCount(int count) { paramCount_ = count; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    CDirectory* Parent() const { return parent_; }
    CParam* GetFirstParam() const { return firstParam_; }
    // Not owned: the list must belong to the parent directory.
    void SetFirstParam(CParam* param) { firstParam_ = param; }
    CSubdirectory* GetNext() const { return next_; }
    // Its own parameters: at most GetParamCount() of the list it points at.
    ParamRange Params() const { return {firstParam_, paramCount_}; }

    // First parameter of the list with this var_columns id, or null.
    CParam* FindParam(unsigned id) const;

    // Parameters the list view and the printout show. suppressBelowLvl is the
    // general option SuppressBelowLvl (0 = off).
    int CountVisibleParams(int suppressBelowLvl) const;

    // The program code of a column of table for instance index. The caller
    // shows the error of a table or column that has none.
    static ProgramCodeLookup LookupProgramCode(const std::string& table, const std::string& column, int index);

private:
    friend class CDirectory;
    int index_ = 0;
    int paramCount_ = 0;
    std::string name_;
    CDirectory* parent_ = nullptr;
    CParam* firstParam_ = nullptr;
    CSubdirectory* next_ = nullptr;
};

class CDirectory : public CDirBase {
public:
    // A count or max rows of 0 counts as 1. A table of at most one
    // subdirectory and several rows gets one subdirectory per row.
    CDirectory(int id, std::string tableName, int subdirectoryCount, int maxRows, int currentRow);
    virtual ~CDirectory();
    CDirectory(const CDirectory&) = delete;
    CDirectory& operator=(const CDirectory&) = delete;

    int GetId() const { return id_; }
    const std::string& TableName() const { return tableName_; }
    void SetTableName(std::string name) { tableName_ = std::move(name); }
    const std::string& DisplayName() const { return displayName_; }
    void SetDisplayName(std::string name) { displayName_ = std::move(name); }
    // Parameters per subdirectory (0 until the loader sets it).
    int ParamCount() const { return paramsPerSubdirectory_; }
    void SetParamCount(int count) { paramsPerSubdirectory_ = count; }
    int GetMaxRows() const { return maxRows_; }
    int GetCurrentRow() const { return currentRow_; }
    void SetCurrentRow(int row) { currentRow_ = row; }
    bool HasRowSubdirectories() const { return hasRowSubdirectories_; }
    int GetSubdirectoryCount() const { return static_cast<int>(subdirectories_.size()); }
    CDirectory* GetNext() const { return next_; }
    void SetNext(CDirectory* next) { next_ = next; }

    CSubdirectory* GetFirstSubdirectory() const { return subdirectories_.front().get(); }
    // Element n; -1 gives element 0; null outside the array.
    CSubdirectory* GetSubdirectory(int n) const;

    // Keeps the list for the directory's lifetime; returns its first parameter.
    CParam* AdoptParamList(ParamList list);
    // Adopts the list and makes it subdirectory n's, with its count.
    void SetSubdirectoryParams(int n, ParamList list);
    // Points every further subdirectory at subdirectory 0's list and count.
    void ShareFirstSubdirectoryParams();

    // Title for printouts and error lines (row -1: the current row).
    std::string GetTitle(int row = -1) const;
    int CountVisibleParams(int suppressBelowLvl) const;

private:
    int id_;
    std::string tableName_;
    std::string displayName_;
    std::vector<std::unique_ptr<CSubdirectory>> subdirectories_;
    std::vector<ParamList> lists_;
    int maxRows_;
    int currentRow_;
    bool hasRowSubdirectories_ = false;
    int paramsPerSubdirectory_ = 0;
    CDirectory* next_ = nullptr;
};

}  // namespace ferrolyn
