#include "model/Transaction.h"

#include "model/CDbSQLite.h"

namespace ferrolyn {

Transaction::Transaction(CDbSQLite& db) : db_(db), began_(db.Begin()), finished_(!began_) {}

Transaction::~Transaction() { Rollback(); }

bool Transaction::Commit() {
    if (finished_) return false;
    if (!db_.Commit()) return false;
    finished_ = true;
    return true;
}

void Transaction::Rollback() {
    if (finished_) return;
    finished_ = true;
    db_.Rollback();
}

}  // namespace ferrolyn
