#pragma once
// One prepared statement and its current row. Text is UTF-8. Values that come
// from a user, a file or the controller are bound, never pasted into the SQL.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace ferrolyn {

class CDbSQLite;

// A statement that could not be prepared or run, for callers to whom the
// two are alike; code() is SQLite's result code.
class SqlError : public std::runtime_error {
public:
    SqlError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Thrown when a statement cannot be prepared. what() is the text the program
// has always shown for it.
class SqlPrepareError : public SqlError {
public:
    SqlPrepareError(int code, std::string detail);
    // SQLite's own explanation ("no such column: low_flow_rate").
    const std::string& detail() const { return detail_; }
    // what() and, on a line of its own, SQLite's explanation: what the user
    // is shown, so that a refusal names the table or column it lacks.
    std::string FullText() const { return detail_.empty() ? what() : std::string(what()) + "\n" + detail_; }

private:
    std::string detail_;
};

// Thrown by a step that fails (a locked file, a damaged page, a constraint,
// an I/O error): the statement's caller decides what the user is told.
// what() is SQLite's own text; code() its extended result code.
class SqlStepError : public SqlError {
public:
    using SqlError::SqlError;
};

// How a value of the current row is stored.
enum class ColumnKind { kInteger, kReal, kText, kBlob, kNull };

// A value of the current row as stored: its kind, and the integer, the real
// number or the bytes of a text or blob (a blob's bytes as GetTextView gives
// them; nothing for NULL). The bytes stay valid as GetTextView's do.
struct StoredColumn {
    ColumnKind kind = ColumnKind::kNull;
    int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

// SQLite gives an infinite real number as the text "Inf" or "-Inf", and
// stores that text as a text even in a numeric column: the infinity a text
// stands for, or nothing for any other text; and the text of an infinity.
std::optional<double> InfinityOfText(std::string_view text);
const char* InfinityText(double infinity);

class CSqlStatement {
public:
    // Prepares the whole text; throws SqlPrepareError on failure.
    CSqlStatement(CDbSQLite& db, std::string_view sql);
    virtual ~CSqlStatement();
    CSqlStatement(const CSqlStatement&) = delete;
    CSqlStatement& operator=(const CSqlStatement&) = delete;

    // Parameters are numbered from 1, as SQLite numbers them. A bind that
    // fails (index out of range, statement finalised) returns false.
    bool Bind(int index, std::string_view text);
    bool Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    bool Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    bool Bind(int index, int value) { return BindInt64(index, value); }
    // Binds without a copy: the text must stay unchanged until it is bound
    // again or the statement is finalised.
    bool BindUnowned(int index, std::string_view text);
    bool BindInt64(int index, int64_t value);
    // The bytes as a blob, which no column's affinity converts: digits with
    // zeros in front stay those digits even in an INTEGER column.
    bool BindBlob(int index, std::string_view bytes);
    bool Bind(int index, double value);
    bool BindNull(int index);
    // Binds the value in a column of another statement's current row as it
    // is stored (integer, real, text, blob or NULL), without a conversion.
    bool BindValueOf(int index, const CSqlStatement& source, int column);
    void ClearBindings();
    void Reset();

    // For statements without rows: true when the statement ran to its end,
    // false when it returned a row. A failed step throws SqlStepError.
    bool Execute();
    // True while a row is available, false at the end. A failed step throws
    // SqlStepError.
    bool NextRow();

    int GetInt(int column) const;
    int64_t GetInt64(int column) const;
    double GetDouble(int column) const;
    bool IsNull(int column) const;
    ColumnKind ColumnType(int column) const;
    int ColumnCount() const;
    std::string ColumnName(int column) const;
    // The column's text; NULL reads as an empty text (IsNull or
    // GetOptionalText tell the two apart). The reference points into this
    // statement's buffer and is overwritten by the next text read.
    const std::string& GetText(int column);
    // The column's text, or no value for NULL.
    std::optional<std::string> GetOptionalText(int column) const;
    // The column's bytes without a copy; NULL reads empty. Valid until the
    // next step, reset or read of this column as another type.
    std::string_view GetTextView(int column) const;
    // The column's kind and value from one call into SQLite. Each getter
    // above takes the connection's lock, and a reader that asks the kind,
    // then the bytes, then their length pays it three times a value. The
    // value is read without the lock, which is sound because a connection,
    // like its statements, is used by one thread at a time.
    StoredColumn GetStored(int column) const;

    // The result code of the last step (SQLITE_DONE, SQLITE_ROW, ...).
    int LastStepCode() const { return lastStep_; }
    bool IsFinalized() const { return stmt_ == nullptr; }

private:
    friend class CDbSQLite;
    void Finalize();
    // Throws SqlStepError for the code of a failed step.
    [[noreturn]] void FailStep();

    CDbSQLite* db_;
    std::string sql_;  // the text prepared, which keeps the statement for reuse
    sqlite3_stmt* stmt_ = nullptr;
    std::string text_;
    int lastStep_ = 0;
};

}  // namespace ferrolyn
