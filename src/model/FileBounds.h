#pragma once
// Numbers read from a configuration file size what the program allocates and
// compute with: row counts, slot counts, digit counts and levels. A file may
// not make a table larger than the template makes it, nor carry numbers the
// arithmetic on them cannot hold; such a file is refused with one message
// that names the table and the value. The database documents read only
// ordinary tables, and only as many rows as a legal file holds.
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ferrolyn {

class CDbSQLite;
class CSqlStatement;
class Dictionary;

// A value in a file that the program refuses to work with. what() is the
// reason, without the file's name.
class FileDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Rows any table may have when the template does not say (the template's
// largest table has 2200).
constexpr long long kMaxTableRows = 4096;
// Significant digits and radix positions a number column may have.
constexpr long long kMaxDigits = 30;

// The most rows a file may give a table: the template's own count when the
// dictionary knows the table, else kMaxTableRows.
long long TableRowLimit(const Dictionary* dictionary, std::string_view table);

// Throws FileDataError "<what> of <where> is <value>; it must lie between
// <low> and <high>." when the value lies outside.
void RequireInRange(std::string_view what, std::string_view where, long long value, long long low, long long high);

// Row count of a table, against TableRowLimit.
void RequireTableRows(const Dictionary* dictionary, std::string_view table, long long rows);

// Whether the file holds `table` as an ordinary table (false for a view, a
// virtual table or a name it lacks). A view or a virtual table computes its
// rows as they are read, and a crafted one never stops producing them.
bool IsOrdinaryTable(CDbSQLite& db, std::string_view table);
// Throws FileDataError "<table> is a view, not a table." (or "a virtual
// table") when the file holds the name as anything but an ordinary table. A
// name the file lacks passes: the statement that reads it reports that.
void RequireOrdinaryTable(CDbSQLite& db, std::string_view table);

// The names of a table's columns, lower-cased: SQLite matches names without
// regard to ASCII case. Empty for a table the file lacks.
std::set<std::string> ColumnNamesOf(CDbSQLite& db, std::string_view table);
// Throws FileDataError "table <table> has no column <column>." when names
// (from ColumnNamesOf) lacks the column.
void RequireColumn(const std::set<std::string>& names, std::string_view table, std::string_view column);

// Runs SQLite's quick check of the whole file and throws SqlStepError
// (SQLITE_CORRUPT, "database disk image is malformed: <first finding>") when
// it finds damage: a damaged page can read as fewer rows without any error.
void RequireIntactFile(CDbSQLite& db);

// Whether an SQLite result code says the file is no database at all.
bool IsNotADatabase(int code);

// "<path> does not appear to be a valid Tarnwick data file... aborting."
std::string InvalidFileText(const std::string& path);

// Why db.OpenReadOnly failed: its refusal, else InvalidFileText.
std::string OpenFailureText(const CDbSQLite& db);

// What the user is told when reading the file at path failed, for every
// reader of a database file alike; called inside the catch block of the
// failure. A file that is no database: InvalidFileText. FileDataError:
// "<path> cannot be opened: <reason>". SqlStepError: "<path> cannot be
// read: <SQLite's reason>". SqlPrepareError: its FullText, which names the
// table or column the file lacks. Any other exception: its what().
std::string ReadFailureText(const std::string& path);

// Prepares `select` (no ORDER BY of its own) with its rows sorted by
// `orderBy` ("" for none) and, among equal keys, in the order they were
// stored; a table without rowid, which has no such order, is read by
// `orderBy` alone.
std::unique_ptr<CSqlStatement> PrepareInStoredOrder(CDbSQLite& db, const std::string& select,
                                                    const std::string& orderBy);

// Counts the rows a reader takes from one table, so that a file cannot make
// it hold more than any legal file has.
class RowLimit {
public:
    RowLimit(std::string table, long long limit) : table_(std::move(table)), limit_(limit) {}
    // One more row; throws FileDataError "table <table> holds more than
    // <limit> rows." past the limit.
    void Count();

private:
    std::string table_;
    long long limit_;
    long long rows_ = 0;
};

}  // namespace ferrolyn
