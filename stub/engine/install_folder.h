// The default install folder of a Variant, computed once while the Package loads.
#pragma once
#include "package/package.h"

namespace ferry::stub {

// Computes the install folder of the Variant whose checked VariantTable is
// `variant_table` into the current install folder (g_current.install_folder):
// `DefaultFolder` (unless it is "#parent#", which keeps the folder already there and
// takes the parent of a previous folder), replaced by the previous folder read from
// the registry location or else the INI location when that names an existing folder
// (or a file inside one), then with variables expanded.
void DefaultInstallFolder(const Record& variant_table);

}  // namespace ferry::stub
