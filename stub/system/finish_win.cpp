/*
 * Makes the system changes of an installation in a fixed order, from the remembered folder through
 * the Variant's lists to the registration of files, which runs last. Nothing here returns a
 * status, so a folder that cannot be stored does not stop the later steps.
 */
#include <windows.h>

#include <cstring>

#include "common/handles_win.h"
#include "common/registry_win.h"
#include "common/run_log.h"
#include "common/state.h"
#include "format/variant_table.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "paths/install_folder.h"
#include "system/finish.h"
#include "system/lists.h"

namespace ferry::stub {

namespace vt = format::variant_table;

void ApplySystemChanges(const InstallResult* results) {
  RememberInstallFolder();
  ApplyIniList();
  ApplyRegValues();
  ApplyFilePatches();
  RegisterInstalledFiles(results);
}

void RememberInstallFolder() {
  char folder[kPath];
  InstallFolderWithoutBackslash(folder);
  uint32_t flags = VariantU32(vt::kVariantFlags);
  const char* key_path = VariantText(vt::kFolderKeyPath);
  UniqueKey key;
  if ((flags & vt::kRememberFolderInRegistry) && key_path[0] &&
      OpenKeyOfCode(VariantU32(vt::kFolderKeyRoot), key_path, KEY_SET_VALUE, true, key.put()) ==
          ERROR_SUCCESS) {
    // The size counts the terminator: "C:\App" has 6 characters and is stored as 7 bytes.
    RegSetValueExA(key.get(), VariantText(vt::kFolderValueName), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(folder), DWORD(std::strlen(folder) + 1));
    LogLine("install folder remembered", key_path);
  }
  const char* file = VariantText(vt::kFolderIniFile);
  const char* section = VariantText(vt::kFolderIniSection);
  const char* name = VariantText(vt::kFolderIniKey);
  if ((flags & vt::kRememberFolderInIni) && file[0] && section[0] && name[0]) {
    WritePrivateProfileStringA(section, name, folder, file);
    // Three nulls with a file name make Windows flush its cached copy of that INI file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
    LogLine("install folder remembered", file);
  }
}

}  // namespace ferry::stub
