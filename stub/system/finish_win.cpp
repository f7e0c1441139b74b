#include <windows.h>

#include <cstring>

#include "common/handles_win.h"
#include "common/registry_win.h"
#include "common/run_log.h"
#include "common/state.h"
#include "format/variant_table.h"
#include "package/variants.h"
#include "paths/install_folder.h"
#include "streams/volumes.h"
#include "system/finish.h"
#include "system/lists.h"
#include "system/programs.h"
#include "system/shortcuts.h"

namespace ferry::stub {

namespace vt = format::variant_table;

namespace {

void ApplySystemChanges() {
  RememberInstallFolder();
  ApplyIniList();
  ApplyRegValues();
  ApplyFilePatches();
  RegisterInstalledFiles();
}

}  // namespace

void RememberInstallFolder() {
  char folder[kPath];
  InstallFolderWithoutBackslash(folder);
  uint32_t flags = VariantU32(vt::kVariantFlags);
  const char* key_path = VariantText(vt::kFolderKeyPath);
  UniqueKey key;
  if ((flags & vt::kRememberFolderInRegistry) && key_path[0] &&
      RegCreateKeyA(RootKeyOfCode(VariantU32(vt::kFolderKeyRoot)), key_path, key.put()) ==
          ERROR_SUCCESS) {
    RegSetValueExA(key.get(), VariantText(vt::kFolderValueName), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(folder), DWORD(std::strlen(folder) + 1));
    LogLine("install folder remembered", key_path);
  }
  const char* file = VariantText(vt::kFolderIniFile);
  const char* section = VariantText(vt::kFolderIniSection);
  const char* name = VariantText(vt::kFolderIniKey);
  if ((flags & vt::kRememberFolderInIni) && file[0] && section[0] && name[0]) {
    WritePrivateProfileStringA(section, name, folder, file);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
    LogLine("install folder remembered", file);
  }
}

void FinishInstallation() {
  ClosePayloadSource();
  g_install.in_progress = false;
  // Cancel ends the installation from a window message, perhaps in the middle of a step
  // whose end then finishes it too: the action list runs once.
  if (g_install.finished) return;
  g_install.finished = true;
  if (g_install.error_code != InstallError::kNone) return;
  // A cancelled installation records the files it already installed, so that the
  // uninstaller can remove them, but makes no shortcuts and no further system changes.
  bool complete = !g_install.cancelled;
  if (g_install.uninstaller_path[0]) {
    AppendUninstallLog(complete);
  } else if (complete) {
    CreateGroupShortcuts(nullptr);
  }
  if (!complete) return;
  if (!g_package.preview_mode) ApplySystemChanges();
  RunProgramEntries(kEventAfterInstall, kAllEntries, false);
}

}  // namespace ferry::stub
