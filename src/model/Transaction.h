#pragma once
// A transaction on an open database that rolls back when it goes out of
// scope unless Commit succeeded, so an early return or an exception never
// leaves a half-applied change behind.
namespace ferrolyn {

class CDbSQLite;

class Transaction {
public:
    // Begins at once; Began() tells whether the database took it (a refusal
    // does not throw: the database's LastErrorText says why).
    explicit Transaction(CDbSQLite& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Began() const { return began_; }
    // True when the changes are stored; a failed commit stays open and is
    // rolled back like any unfinished transaction.
    bool Commit();
    // Undoes the changes now (nothing when already finished).
    void Rollback();

private:
    CDbSQLite& db_;
    bool began_ = false;
    bool finished_ = false;
};

}  // namespace ferrolyn
