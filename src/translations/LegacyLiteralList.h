#pragma once
// The previous controller generation's English prompts, by literal number:
// a translation file of that generation (.LGX) holds one translated text per
// number in this order and nothing else. The table is generated from
// data/dict/legacy_literals.tab.
namespace ferrolyn {

constexpr int kLegacyLiteralCount = 4575;
extern const char* const LegacyLiteralList[kLegacyLiteralCount];

}  // namespace ferrolyn
