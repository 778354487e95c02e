#include "model/Transaction.h"

#include "model/CDbSQLite.h"

namespace ferrolyn {

namespace {

// A failed begin or commit is the caller's to report (from LastErrorText).
bool Run(CDbSQLite& db, bool (CDbSQLite::*step)()) {
    try {
        return (db.*step)();
    } catch (const SqlStepError&) {
        return false;
    }
}

}  // namespace

Transaction::Transaction(CDbSQLite& db) : db_(db), began_(Run(db, &CDbSQLite::Begin)), finished_(!began_) {}

Transaction::~Transaction() { Rollback(); }

bool Transaction::Commit() {
    if (finished_) return false;
    if (!Run(db_, &CDbSQLite::Commit)) return false;
    finished_ = true;
    return true;
}

void Transaction::Rollback() {
    if (finished_) return;
    finished_ = true;
    db_.Rollback();
}

}  // namespace ferrolyn
