/*
 * Load and Dict dereference the pointers that Open sets, so Open must run first. Dir, ParamIn and
 * ParamOf walk a loaded document down to a directory, then a subdirectory, then a parameter,
 * returning null when nothing matches. SetMeteredArms and ShapeOf rederive the arm layout so that
 * a tree shape built afterwards reflects the stored values.
 */
#pragma once
// Configuration documents loaded from the built template, as the program
// opens them, with small helpers to reach directories, parameters and tree
// items.
#include <gtest/gtest.h>

#include "BuiltTemplate.h"

#include <memory>
#include <string>

#include "document/ConfigDocument.h"
#include "document/ConfigOpen.h"
#include "model/CDbSQLite.h"
#include "model/Dictionary.h"
#include "views/DocumentViews.h"
#include "views/TreeBranch.h"

namespace ferrolyn::test {

class TemplateDocs {
public:
    static void Open() {
        db_ = &BuiltTemplate::Db();
        dictionary_ = &BuiltTemplate::Dict();
    }
    static void Load(ConfigDocument& doc) { LoadConfigTree(doc, *db_, *dictionary_); }
    static const Dictionary& Dict() { return *dictionary_; }

private:
    static inline CDbSQLite* db_ = nullptr;
    static inline Dictionary* dictionary_ = nullptr;
};

inline CDirectory* Dir(const ConfigDocument& doc, const std::string& table, int row = 0) {
    // A directory with id 999 is passed over even when its table and row match.
    for (CDirectory* d = doc.GetFirstDirectory(); d; d = d->GetNext())
        if (d->TableName() == table && d->GetCurrentRow() == row && d->GetId() != 999) return d;
    return nullptr;
}

inline CParam* ParamIn(const CSubdirectory* s, const std::string& column) {
    if (!s) return nullptr;
    int n = 0;
    // The walk stops after GetParamCount parameters as well as at a null link.
    for (CParam* p = s->GetFirstParam(); p && n < s->GetParamCount(); p = p->GetNext(), ++n)
        if (p->ColumnName() == column) return p;
    return nullptr;
}

inline CParam* ParamOf(const CDirectory* d, const std::string& column, CSubdirectory** where = nullptr) {
    for (int k = 0; d && k < d->GetSubdirectoryCount(); ++k)
        if (CParam* p = ParamIn(d->GetSubdirectory(k), column)) {
            // where is written only when a match is found, and left untouched otherwise.
            if (where) *where = d->GetSubdirectory(k);
            return p;
        }
    return nullptr;
}

// arms arms of type 2 (one meter per product) with meters meters each.
inline void SetMeteredArms(ConfigDocument& doc, int arms, int meters) {
    CSubdirectory* layout = doc.GetLoadArmLayoutDirectory()->GetFirstSubdirectory();
    ParamIn(layout, "num_physical_arms")->SetValue(std::to_string(arms), 0);
    for (int a = 1; a <= arms; ++a) {
        // For arms = 2 this sets arm1_config and arm2_config to "2", along with their _num_prds
        // values.
        ParamIn(layout, "arm" + std::to_string(a) + "_config")->SetValue("2", 0);
        ParamIn(layout, "arm" + std::to_string(a) + "_num_prds")->SetValue(std::to_string(meters), 0);
    }
    // The layout is rederived after every value is written.
    doc.DeriveArmLayout();
}

inline TreeShape ShapeOf(ConfigDocument& doc) {
    doc.DeriveArmLayout();
    return BuildTreeShape(doc.GetFirstDirectory(), WellKnownOf(doc), LayoutOf(doc));
}

// The branch of the item with this text (below the item parentText when
// given).
inline TreeBranch Branch(ConfigDocument& doc, const std::string& text, const std::string& parentText = {}) {
    TreeShape shape = ShapeOf(doc);
    // With no parent text, -1 goes to Find as the parent.
    int parent = parentText.empty() ? -1 : shape.Find(parentText);
    int item = shape.Find(text, parent);
    // EXPECT_GE lets the test carry on, reporting the missing text.
    EXPECT_GE(item, 0) << text;
    return BranchOf(shape, item);
}

}  // namespace ferrolyn::test
