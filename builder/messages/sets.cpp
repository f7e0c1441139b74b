/*
 * Gathers the message sets of all languages into one list and finds a set by its language code.
 * Each language function hands out a reference to its own set, and AllTextSets keeps the addresses
 * in a fixed list that starts with English. FindTextSet searches that list first and then a
 * second, growable list that AddTextSetForTesting fills. Both lists hold plain pointers and own
 * nothing, so a set has to live as long as lookups may reach it.
 */
#include <array>
#include <vector>

#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

// Each language's set lives in its own file, named by its code.
const TextSet& English();
// The header declares only English(), so the other languages are declared here. A new language
// needs both a declaration here and an entry in kSets; without the entry no lookup reaches it.
const TextSet& German();
const TextSet& French();
const TextSet& Spanish();
const TextSet& Italian();
const TextSet& PortugueseBrazil();
const TextSet& Dutch();
const TextSet& Polish();
const TextSet& Russian();
const TextSet& Ukrainian();
const TextSet& Turkish();
const TextSet& Japanese();
const TextSet& ChineseSimplified();
const TextSet& ChineseTraditional();
const TextSet& Korean();

namespace {

// Compares whole codes, so "pt" does not match "pt-BR" while "PT-br" does.
bool SameCode(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z, by arithmetic: 'B' is 1 past 'A' and becomes 'b'. This keeps the result
    // independent of the process locale; Turkish rules, for one, lower 'I' to a different letter.
    char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::span<const TextSet* const> AllTextSets() {
  // Built on the first call, which also constructs every language's set. The array takes its size
  // from the list, so adding an entry needs no count changed.
  static const std::array kSets = {
      &English(),
      &German(),
      &French(),
      &Spanish(),
      &Italian(),
      &PortugueseBrazil(),
      &Dutch(),
      &Polish(),
      &Russian(),
      &Ukrainian(),
      &Turkish(),
      &Japanese(),
      &ChineseSimplified(),
      &ChineseTraditional(),
      &Korean(),
  };
  // The span only points into kSets, which is static, so it stays valid after the return.
  return kSets;
}

namespace {

// Kept inside a function so that the list exists by the time of its first use, even during static
// initialization.
std::vector<const TextSet*>& TestingSets() {
  static std::vector<const TextSet*> sets;
  return sets;
}

}  // namespace

const TextSet* FindTextSet(std::string_view code) {
  for (const TextSet* set : AllTextSets())
    if (SameCode(set->code, code)) return set;
  // Searched last, so a test set with a shipped code such as "de" is never found; the shipped one
  // wins.
  for (const TextSet* set : TestingSets())
    if (SameCode(set->code, code)) return set;
  return nullptr;
}

// Repeats are recognised by address, not by code: adding the same set twice stores it once, but
// two sets with one code are both stored and the first added is found. The pointer must not be
// null, because FindTextSet reads its code.
void AddTextSetForTesting(const TextSet* set) {
  for (const TextSet* known : TestingSets())
    if (known == set) return;
  TestingSets().push_back(set);
}

}  // namespace ferry::builder::messages
