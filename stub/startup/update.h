// Start-up's part of an update over an installed copy of the product: which
// "Uninstall" entries to search, the scope the copy decides, the version rule and the
// folder the update keeps. Portable, table-tested natively; update_win.cpp acts.
#pragma once
#include <cstdint>

#include "package/product.h"
#include "startup/scope.h"

namespace ferry::stub {

// The kSearch* bits (system/installed_product.h) for the SetupHeader `options`: a
// per-user Package searches the user's entries, a per-machine one the machine's, an
// "ask" one both; a 64-bit product the machine's 64-bit view too.
uint32_t InstalledSearchRoots(uint32_t options);

// The scope of a run over an installed copy: an "ask" Package follows the copy (no
// question, whatever --all-users or --current-user say); the others keep `chosen`.
Scope FollowInstalledCopy(Scope chosen, uint32_t options, bool installed_per_user);

// Compares this Package's version with g_installed's and settles whether the update
// keeps the installed folder (g_installed.comparison, .folder_fixed).
// Returns: false when the installed version is newer and neither the Package nor
// `allow_downgrade` (--allow-downgrade) allows replacing it.
bool SettleUpdate(const ProductInfo& product, bool allow_downgrade);

// --- Windows (update_win.cpp) ---------------------------------------------------------

// With a Product record: finds the installed copy (g_installed) in the entries
// `options` allows, and returns the scope the run takes (`chosen`, or the copy's for an
// "ask" Package), logging where the copy decided it.
Scope FindInstalledCopy(Scope chosen, uint32_t options);

// The version rule: a newer installed version is refused with the Package's message
// 12.3 (a box unless silent) and the run log's line. Returns: false when refused.
bool AcceptInstalledVersion();

// Every Variant's install folder becomes the installed copy's.
void ProposeInstalledFolder();

}  // namespace ferry::stub
