#pragma once
// What the totals tests share: a table's column as texts.
#include <string>
#include <vector>

#include "online/TotalsReader.h"

namespace ferrolyn::test {

using Texts = std::vector<std::string>;

inline Texts Column(const TotalsTable& table, size_t column) {
    Texts out;
    for (const auto& row : table.rows) out.push_back(row.at(column));
    return out;
}

}  // namespace ferrolyn::test
