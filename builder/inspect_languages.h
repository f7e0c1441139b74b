// `ferry inspect`'s view of a Package's languages: the Languages record's entries, and
// the language of each Variant's VariantMessages records.
#pragma once
#include <string>
#include <vector>

#include "builder/package_reader.h"
#include "builder/tree_printer.h"

namespace ferry::builder {

// The Languages record's entries (id, charset, code, name, faces), in order; an entry
// that does not lie inside the record ends the list with an "error" item. Null kind
// (an empty array) when the Package has no Languages record.
tree::Node LanguagesNode(const PackageView& package);

// Per Variant (by the order of the VariantTables), the codes of the languages its
// VariantMessages records hold ("0x0411" for an id the Languages record does not list).
std::vector<std::vector<std::string>> VariantMessageLanguages(const PackageView& package);

}  // namespace ferry::builder
