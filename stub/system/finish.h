// The pieces of the action list that finishes an installation (FinishInstallation,
// engine/install.h, runs them in this order; each reads the current Variant).
#pragma once

#include "package/file_entries.h"

namespace ferry::stub {

// `results` is what the run did with each entry of the current FileTable, by table
// position (engine/install_state.h); only what it wrote is logged and registered.
//
// Appends the file list, the shortcut list (with the program-group shortcuts made
// `with_shortcuts`), the UninstallExtras records and the complete end record to the
// uninstaller at `uninstaller`, and writes the "Uninstall" entry.
void AppendUninstallLog(const char* uninstaller, bool with_shortcuts,
                        const InstallResult* results);
// Writes the "Uninstall" key of the product (option 0x20 and a product name), which
// starts `uninstaller`.
void WriteUninstallEntry(const char* uninstaller);
// The system changes of a complete installation: the remembered install folder, the
// Variant's lists and the registration of installed files.
void ApplySystemChanges(const InstallResult* results);
// Writes the install folder to the Variant's registry value and INI entry.
void RememberInstallFolder();
// Merges ".reg" files, registers ".tlb" files and self-registers DLLs of the entries
// marked for registration; a DLL replaced only at the next restart gets a RunOnce value.
void RegisterInstalledFiles(const InstallResult* results);

}  // namespace ferry::stub
