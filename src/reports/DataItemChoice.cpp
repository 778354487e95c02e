#include "reports/DataItemChoice.h"

#include "model/Dictionary.h"

namespace ferrolyn {

DataItemChoice DataItemChoice::Build(const Dictionary& dictionary, uint8_t mask) {
    DataItemChoice choice;
    const std::vector<ColumnInfo>& tables = dictionary.ColumnTables();
    for (size_t pos = 0; pos < tables.size(); ++pos) {
        std::vector<const ColumnInfo*> offered;
        // A column the parameter lists leave out has no parameter to print,
        // read or name a pulled item by: it is not offered.
        for (const ColumnInfo& column : dictionary.TableColumns(pos))
            if ((column.editorMask & mask) && dictionary.FindParamById(column.paramId)) offered.push_back(&column);
        if (offered.empty()) continue;
        choice.tables.push_back(&tables[pos]);
        choice.columns.push_back(std::move(offered));
    }
    return choice;
}

}  // namespace ferrolyn
