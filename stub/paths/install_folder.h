// The install folder: each Variant's default, computed once after the Package loads,
// and the two forms in which it is written out.
//
// The current install folder (g_current.install_folder) ends with a backslash from the
// moment ValidateInstallFolder (engine/) has checked it; nothing else adds or strips
// that backslash in place. Code that needs one form takes a copy through the functions
// below.
#pragma once
#include "common/state.h"
#include "package/package_state.h"

namespace ferry::stub {

// Computes into `folder` (kPath bytes) the install folder of the Variant whose checked
// VariantTable is `variant_table`: `DefaultFolder` (unless it is "#parent#", which
// keeps what `folder` holds and takes the parent of a previous folder), replaced by the
// previous folder read from the registry location or else the INI location when that
// names an existing folder (or a file inside one), then with variables expanded.
void DefaultInstallFolder(const Record& variant_table, char folder[kPath]);

// The default folder of one slot opened by the loader, computed in the current install
// folder (which holds the folder of the slot opened before it) and copied into the slot.
void ComputeDefaultFolder(VariantSlot* slot);

// ComputeDefaultFolder for every loaded Variant in Package order, then the current
// Variant's folder made current. Run once after the Package loads.
void ComputeDefaultFolders();

// Copies of the current install folder without and with its trailing backslash.
void InstallFolderWithoutBackslash(char out[kPath]);
void InstallFolderWithBackslash(char out[kPath]);

}  // namespace ferry::stub
