#pragma once
// One prepared statement and its current row. Text is UTF-8. Values that come
// from a user, a file or the controller are bound, never pasted into the SQL.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace ferrolyn {

class CDbSQLite;

// Where a connection tells the user about a failed step: the text and the
// caption of the box. The model never shows anything itself; the program
// passes the shell's ShowStepFailure, and a connection without one returns
// false quietly (the code stays in LastStepCode).
using StepFailureReport = void (*)(const std::string& text, const std::string& caption);

// Thrown when a statement cannot be prepared. what() is the text the program
// has always shown for it; code() is SQLite's result code.
class SqlPrepareError : public std::runtime_error {
public:
    SqlPrepareError(int code, std::string detail);
    int code() const { return code_; }
    // SQLite's own explanation, for logs and developer tools.
    const std::string& detail() const { return detail_; }

private:
    int code_;
    std::string detail_;
};

// Thrown by NextRow, in place of its message box, on a connection that asks
// for it (CDbSQLite::SetStepFailuresThrow): a damaged page, an I/O error.
// what() is SQLite's own text; code() its result code.
class SqlStepError : public std::runtime_error {
public:
    SqlStepError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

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
    bool Bind(int index, double value);
    bool BindNull(int index);
    void ClearBindings();
    void Reset();

    // For statements without rows: true when the statement ran to its end.
    // Busy, error and misuse are reported to the connection's
    // StepFailureReport captioned "CSqlStatement::Execute"; a row or another
    // code returns false quietly.
    bool Execute();
    // True while a row is available; false at the end or on failure (busy,
    // error, misuse and unexpected codes reported to the connection's
    // StepFailureReport; or SqlStepError thrown when the connection asks for
    // it).
    bool NextRow();

    int GetInt(int column) const;
    int64_t GetInt64(int column) const;
    double GetDouble(int column) const;
    bool IsNull(int column) const;
    int ColumnCount() const;
    std::string ColumnName(int column) const;
    // The column's text; NULL reads "(null)". The reference points into this
    // statement's buffer and is overwritten by the next text read.
    const std::string& GetText(int column);
    // The column's bytes without a copy; NULL reads empty. Valid until the
    // next step, reset or read of this column as another type.
    std::string_view GetTextView(int column) const;

    // The result code of the last step (SQLITE_DONE, SQLITE_ROW, ...).
    int LastStepCode() const { return lastStep_; }
    bool IsFinalized() const { return stmt_ == nullptr; }

private:
    friend class CDbSQLite;
    void Finalize();

    void ReportStep(const std::string& text, const std::string& caption = {}) const;

    CDbSQLite* db_;
    // Kept apart from db_, which a Close clears: a finalised statement still
    // reports its misuse.
    StepFailureReport report_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string text_;
    int lastStep_ = 0;
};

}  // namespace ferrolyn
