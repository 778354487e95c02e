/*
 * Wraps one SQLite prepared statement for its CDbSQLite connection and reports failures as
 * SqlPrepareError or SqlStepError. Each live statement is listed in the connection's statements_
 * set, so Close can finalise it first. Finalize hands the handle back to the connection's idle_
 * pool, keyed by its exact text, and a later constructor with the same text takes it from the pool
 * instead of preparing it again. Reads go through the current row, and NextRow or Execute reset
 * the statement at its end, so it can run again.
 */
#include "model/CSqlStatement.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <limits>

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

// The match is exact and case-sensitive: "inf" or " Inf" gives no value.
std::optional<double> InfinityOfText(std::string_view text) {
    if (text == "Inf") return std::numeric_limits<double>::infinity();
    if (text == "-Inf") return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// Any value below zero gives "-Inf", and every other value gives "Inf".
const char* InfinityText(double infinity) { return infinity < 0 ? "-Inf" : "Inf"; }

SqlPrepareError::SqlPrepareError(int code, std::string detail)
    : SqlError(code, PrepareFailureText(code)), detail_(std::move(detail)) {}

CSqlStatement::CSqlStatement(CDbSQLite& db, std::string_view sql) : db_(&db), sql_(sql) {
    // This throws before the idle pool is touched, so a closed connection never hands out a pooled
    // handle.
    if (!db.Handle()) throw SqlPrepareError(SQLITE_MISUSE, "database not open");
    // A pooled handle was reset and unbound by Finalize, so it starts as a fresh prepare would,
    // and this path cannot throw.
    if (auto idle = db.idle_.find(sql_); idle != db.idle_.end() && !idle->second.empty()) {
        stmt_ = idle->second.back();
        idle->second.pop_back();
        --db.idleCount_;
        db.statements_.insert(this);
        return;
    }
    // The length is passed, so the view need not end in a zero byte.
    int rc = sqlite3_prepare_v2(db.Handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied first, because the calls after it may change the connection's last
        // error.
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
    // Kept for the next statement of the same text, unbound and reset, so
    // that it holds no read open and no value of this one.
    constexpr size_t kMaxIdle = 512;
    // The pool holds at most 512 handles across all texts together, and only while the connection
    // is open. The 513th is finalised instead. When Close calls this, the handle goes into the
    // pool, and Close then finalises the pool.
    if (stmt_ && db_ && db_->Handle() && db_->idleCount_ < kMaxIdle) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        db_->idle_[sql_].push_back(stmt_);
        ++db_->idleCount_;
        stmt_ = nullptr;
    }
    if (stmt_) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    // Clearing db_ makes a second call, such as the destructor after Close, do nothing.
    if (db_) {
        db_->statements_.erase(this);
        db_ = nullptr;
    }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the text may change or die right after the
// call.
bool CSqlStatement::Bind(int index, std::string_view text) {
    return stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool CSqlStatement::BindUnowned(int index, std::string_view text) {
    return stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) == SQLITE_OK;
}

bool CSqlStatement::BindBlob(int index, std::string_view bytes) {
    return stmt_ && sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) ==
                        SQLITE_OK;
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

// The column is range-checked against the source's count. sqlite3_bind_value copies the value, so
// the source may step on afterwards.
bool CSqlStatement::BindValueOf(int index, const CSqlStatement& source, int column) {
    if (!stmt_ || !source.stmt_ || column < 0 || column >= sqlite3_column_count(source.stmt_)) return false;
    return sqlite3_bind_value(stmt_, index, sqlite3_column_value(source.stmt_, column)) == SQLITE_OK;
}

void CSqlStatement::ClearBindings() {
    if (stmt_) sqlite3_clear_bindings(stmt_);
}

void CSqlStatement::Reset() {
    if (stmt_) sqlite3_reset(stmt_);
}

// The connection's message is used unless it is empty or "not an error". Otherwise the generic
// text for the code is used. The reset ends any open read, and it is skipped for a misuse, where
// there may be no usable handle.
void CSqlStatement::FailStep() {
    const char* text = db_ && db_->Handle() ? sqlite3_errmsg(db_->Handle()) : nullptr;
    const std::string message = text && *text && std::strcmp(text, "not an error") != 0 ? text : sqlite3_errstr(lastStep_);
    if (stmt_ && (lastStep_ & 0xFF) != SQLITE_MISUSE) sqlite3_reset(stmt_);
    throw SqlStepError(lastStep_, message);
}

bool CSqlStatement::Execute() {
    // A finalised statement counts as SQLITE_MISUSE and throws. The mask reduces an extended code
    // to its primary one, for example SQLITE_IOERR_READ (266) gives SQLITE_IOERR (10).
    lastStep_ = stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
    switch (lastStep_ & 0xFF) {
        case SQLITE_DONE:
            sqlite3_reset(stmt_);
            return true;
        case SQLITE_ROW:
            // A query that found something: not a failure, the caller decides.
            sqlite3_reset(stmt_);
            return false;
        default:
            FailStep();
    }
}

bool CSqlStatement::NextRow() {
    lastStep_ = stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
    switch (lastStep_ & 0xFF) {
        case SQLITE_ROW:
            return true;
        case SQLITE_DONE:
            // Resetting at the end keeps the bindings and ends the read, ready for the next run.
            sqlite3_reset(stmt_);
            return false;
        default:
            FailStep();
    }
}

// Each getter reads the current row, and a finalised statement reads as 0, empty or NULL.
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

ColumnKind CSqlStatement::ColumnType(int column) const {
    switch (stmt_ ? sqlite3_column_type(stmt_, column) : SQLITE_NULL) {
        case SQLITE_INTEGER: return ColumnKind::kInteger;
        case SQLITE_FLOAT: return ColumnKind::kReal;
        case SQLITE_TEXT: return ColumnKind::kText;
        case SQLITE_BLOB: return ColumnKind::kBlob;
        default: return ColumnKind::kNull;
    }
}

int CSqlStatement::ColumnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

std::string CSqlStatement::ColumnName(int column) const {
    const char* name = stmt_ ? sqlite3_column_name(stmt_, column) : nullptr;
    return name ? name : "";
}

const std::string& CSqlStatement::GetText(int column) {
    // The text pointer is taken before the byte count, so the count is that of the UTF-8 form.
    // text_ keeps a copy that lives until the next GetText.
    const unsigned char* t = stmt_ ? sqlite3_column_text(stmt_, column) : nullptr;
    if (!t) {
        text_.clear();
    } else {
        text_.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    return text_;
}

std::optional<std::string> CSqlStatement::GetOptionalText(int column) const {
    const unsigned char* t = stmt_ ? sqlite3_column_text(stmt_, column) : nullptr;
    if (!t) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string_view CSqlStatement::GetTextView(int column) const {
    const unsigned char* t = stmt_ ? sqlite3_column_text(stmt_, column) : nullptr;
    if (!t) return {};
    return {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

StoredColumn CSqlStatement::GetStored(int column) const {
    StoredColumn out;
    // With no handle or no value, the default kind kNull is returned with empty fields.
    sqlite3_value* value = stmt_ ? sqlite3_column_value(stmt_, column) : nullptr;
    if (!value) return out;
    const int type = sqlite3_value_type(value);
    switch (type) {
        case SQLITE_INTEGER:
            out.kind = ColumnKind::kInteger;
            out.integer = sqlite3_value_int64(value);
            break;
        case SQLITE_FLOAT:
            out.kind = ColumnKind::kReal;
            out.real = sqlite3_value_double(value);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            out.kind = type == SQLITE_TEXT ? ColumnKind::kText : ColumnKind::kBlob;
            // As GetTextView: the bytes as text, in the connection's UTF-8.
            const unsigned char* t = sqlite3_value_text(value);
            // The length is read after the text conversion, so it matches those bytes. The view
            // points into SQLite's memory, not into a copy.
            if (t) out.text = {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(value))};
            break;
        }
        default:
            break;
    }
    return out;
}

}  // namespace ferrolyn
