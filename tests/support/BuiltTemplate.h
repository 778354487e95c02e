#pragma once
// The template database the build made, opened read-only once per test
// process, with its data dictionary. Tests that only read the template share
// it instead of each opening and building their own.
#include <gtest/gtest.h>

#include <string>

#include "model/CDbSQLite.h"
#include "model/Dictionary.h"

namespace ferrolyn::test {

inline std::string TemplatePath() { return std::string(FERROLYN_BINARY_DIR) + "/DefaultTW4.dat"; }

class BuiltTemplate {
public:
    static CDbSQLite& Db() { return Instance().db_; }
    // The data dictionary; the column dictionary too when asked for.
    static Dictionary& Dict(bool withColumns = false) {
        BuiltTemplate& t = Instance();
        if (withColumns && !t.columns_) {
            t.dictionary_.BuildColumnDictionary(t.db_);
            t.columns_ = true;
        }
        return t.dictionary_;
    }

private:
    BuiltTemplate() {
        if (!db_.OpenReadOnly(TemplatePath())) {
            ADD_FAILURE() << "no template at " << TemplatePath();
            return;
        }
        dictionary_.BuildTableMaps(db_);
    }
    static BuiltTemplate& Instance() {
        static BuiltTemplate instance;
        return instance;
    }

    CDbSQLite db_;
    Dictionary dictionary_;
    bool columns_ = false;
};

}  // namespace ferrolyn::test
