#include "model/CSqlStatement.h"

#include <sqlite3.h>

#include <cstdio>

#include "model/CDbSQLite.h"

namespace ferrolyn {
namespace {

std::string PrepareFailureText(int code) {
    char buf[128];
    std::snprintf(buf, sizeof buf,
                  "Failed to create statement object - error %d returned from sqlite3_prepare().", code);
    return buf;
}

}  // namespace

SqlPrepareError::SqlPrepareError(int code, std::string detail)
    : std::runtime_error(PrepareFailureText(code)), code_(code), detail_(std::move(detail)) {}

CSqlStatement::CSqlStatement(CDbSQLite& db, std::string_view sql) : db_(&db), report_(db.report_) {
    if (!db.Handle()) throw SqlPrepareError(SQLITE_MISUSE, "database not open");
    int rc = sqlite3_prepare_v2(db.Handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        std::string detail = sqlite3_errmsg(db.Handle());
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw SqlPrepareError(rc, detail);
    }
    db.statements_.insert(this);
}

CSqlStatement::~CSqlStatement() {
    Finalize();
}

void CSqlStatement::Finalize() {
    if (stmt_) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    if (db_) {
        db_->statements_.erase(this);
        db_ = nullptr;
    }
}

bool CSqlStatement::Bind(int index, std::string_view text) {
    return stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool CSqlStatement::BindUnowned(int index, std::string_view text) {
    return stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) == SQLITE_OK;
}

bool CSqlStatement::BindInt64(int index, int64_t value) {
    return stmt_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool CSqlStatement::Bind(int index, double value) {
    return stmt_ && sqlite3_bind_double(stmt_, index, value) == SQLITE_OK;
}

bool CSqlStatement::BindNull(int index) {
    return stmt_ && sqlite3_bind_null(stmt_, index) == SQLITE_OK;
}

void CSqlStatement::ClearBindings() {
    if (stmt_) sqlite3_clear_bindings(stmt_);
}

void CSqlStatement::Reset() {
    if (stmt_) sqlite3_reset(stmt_);
}

void CSqlStatement::ReportStep(const std::string& text, const std::string& caption) const {
    if (report_) report_(text, caption);
}

bool CSqlStatement::Execute() {
    if (!stmt_) {
        lastStep_ = SQLITE_MISUSE;
        ReportStep("SQLITE_MISUSE", "CSqlStatement::Execute");
        return false;
    }
    lastStep_ = sqlite3_step(stmt_);
    switch (lastStep_ & 0xFF) {
        case SQLITE_DONE:
            sqlite3_reset(stmt_);
            return true;
        case SQLITE_BUSY:
            sqlite3_reset(stmt_);
            ReportStep("SQLITE_BUSY", "CSqlStatement::Execute");
            return false;
        case SQLITE_ERROR:
            sqlite3_reset(stmt_);
            ReportStep("SQLITE_ERROR", "CSqlStatement::Execute");
            return false;
        case SQLITE_MISUSE:
            ReportStep("SQLITE_MISUSE", "CSqlStatement::Execute");
            return false;
        default:
            // A row or a constraint failure: the caller decides.
            sqlite3_reset(stmt_);
            return false;
    }
}

bool CSqlStatement::NextRow() {
    if (!stmt_) {
        lastStep_ = SQLITE_MISUSE;
        ReportStep("CSqlStatement::NextRow SQLITE_MISUSE");
        return false;
    }
    lastStep_ = sqlite3_step(stmt_);
    const int primary = lastStep_ & 0xFF;
    if (primary == SQLITE_ROW) return true;
    if (primary == SQLITE_DONE) {
        sqlite3_reset(stmt_);
        return false;
    }
    if (db_ && db_->StepFailuresThrow()) {
        const char* text = db_->Handle() ? sqlite3_errmsg(db_->Handle()) : nullptr;
        std::string message = text && *text ? text : sqlite3_errstr(lastStep_);
        if (primary != SQLITE_MISUSE) sqlite3_reset(stmt_);
        throw SqlStepError(lastStep_, message);
    }
    switch (primary) {
        case SQLITE_MISUSE:
            ReportStep("CSqlStatement::NextRow SQLITE_MISUSE");
            return false;
        case SQLITE_BUSY:
            sqlite3_reset(stmt_);
            ReportStep("CSqlStatement::NextRow SQLITE_BUSY");
            return false;
        case SQLITE_ERROR:
            sqlite3_reset(stmt_);
            ReportStep("CSqlStatement::NextRow SQLITE_ERROR");
            return false;
        default:
            sqlite3_reset(stmt_);
            // Never an empty box: SQLite says what went wrong.
            ReportStep(std::string("CSqlStatement::NextRow ") + sqlite3_errstr(lastStep_));
            return false;
    }
}

int CSqlStatement::GetInt(int column) const {
    return stmt_ ? sqlite3_column_int(stmt_, column) : 0;
}

int64_t CSqlStatement::GetInt64(int column) const {
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

double CSqlStatement::GetDouble(int column) const {
    return stmt_ ? sqlite3_column_double(stmt_, column) : 0.0;
}

bool CSqlStatement::IsNull(int column) const {
    return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int CSqlStatement::ColumnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

std::string CSqlStatement::ColumnName(int column) const {
    const char* name = stmt_ ? sqlite3_column_name(stmt_, column) : nullptr;
    return name ? name : "";
}

const std::string& CSqlStatement::GetText(int column) {
    const unsigned char* t = stmt_ ? sqlite3_column_text(stmt_, column) : nullptr;
    if (!t) {
        text_ = "(null)";
    } else {
        text_.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    return text_;
}

std::string_view CSqlStatement::GetTextView(int column) const {
    const unsigned char* t = stmt_ ? sqlite3_column_text(stmt_, column) : nullptr;
    if (!t) return {};
    return {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

}  // namespace ferrolyn
