// What a per-user installation cannot do. Without administrator rights it writes nothing
// under HKEY_LOCAL_MACHINE and nothing into the folders of the whole machine (the Windows,
// system and common-files folders), and it keeps no SharedDLLs count, which all programs
// of the machine share. A per-user Package is refused such an entry; a Package that lets
// the user choose gets a warning for each, since a per-user run would not carry it out as
// written.
#pragma once
#include "builder/model.h"

namespace ferry::builder {

// Throws ModelError for a "user" Package; adds to m.warnings for an "ask" Package. Reads
// the manifest's own registry values: call it before the builder adds its "Uninstall"
// entry values (which the installer moves to HKEY_CURRENT_USER itself in a per-user run).
void CheckScope(Model& m);

}  // namespace ferry::builder
