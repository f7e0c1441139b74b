// The action list that finishes an installation: the uninstall log appended to the
// uninstaller, the "Uninstall" entry, the remembered install folder, the Variant's lists,
// the registration of installed files and the event 1 programs. Runs once per
// installation, after the install loop ended or stopped; an install error skips every
// system change, and a cancelled installation only records what it installed. The wizard's page driver moves on
// to the End page after it. Runs once per preparation; later calls only close the
// payload source.
#pragma once

namespace ferry::stub {

void FinishInstallation();

// Pieces of the action list, in its order (each reads the current Variant).
// Appends the file list, the shortcut list (with the program-group shortcuts made
// `with_shortcuts`), the UninstallExtras records and the complete end record to
// g_install.uninstaller_path, and writes the "Uninstall" entry.
void AppendUninstallLog(bool with_shortcuts);
// Writes the "Uninstall" key of the product (option 0x20 and a product name).
void WriteUninstallEntry();
// Writes the install folder to the Variant's registry value and INI entry.
void RememberInstallFolder();
// Merges ".reg" files, registers ".tlb" files and self-registers DLLs of the entries
// marked for registration; a DLL replaced only at the next restart gets a RunOnce value.
void RegisterInstalledFiles();

}  // namespace ferry::stub
