// The copy of this product that is already installed, found at start-up by its product
// id in Windows' "Uninstall" entries. An update installs over it: into its folder, with
// its scope, and replaces its uninstall log.
#pragma once
#include <cstdint>

#include "common/state.h"

namespace ferry::stub {

struct InstalledProduct {
  bool found = false;
  bool per_user = false;          // its "Uninstall" entry is under HKEY_CURRENT_USER
  bool view64 = false;            // ... in the 64-bit registry view
  uint16_t version[4] = {};       // its DisplayVersion, numbers from the left, 0 when absent
  char display_version[64] = {};  // its DisplayVersion as written
  char folder[kPath] = {};        // its InstallLocation, without a trailing backslash
  char uninstaller[kPath] = {};   // its UninstallString, unquoted; empty when absent
  // This Package's version against the installed one: -1 older, 0 the same (a repair),
  // 1 newer (an update). Set at start-up once the copy is found.
  int comparison = 0;
  // The update keeps the installed folder: the Directory page shows it read-only and a
  // --dir= naming another folder is ignored (unless the Package allows the change).
  bool folder_fixed = false;
};

extern InstalledProduct g_installed;

// Where FindInstalledProduct looks: the "Uninstall" entries of the current user, of the
// machine (its 32-bit registry view), and of the machine's 64-bit view.
inline constexpr uint32_t kSearchUser = 0x1;
inline constexpr uint32_t kSearchMachine = 0x2;
inline constexpr uint32_t kSearchMachine64 = 0x4;

// Fills g_installed from an "Uninstall" entry's values (each may be null when absent):
// the version's numbers as the builder reads them, the folder without its trailing
// backslash, the uninstaller's path without its quotes. Portable.
void TakeInstalledEntry(const char* display_version, const char* location, const char* uninstall_string,
                        bool per_user, bool view64);

// Searches the "Uninstall" entries of `where` (kSearch* bits; the machine's 64-bit view
// first, then its 32-bit view, then the user's) for a FerryProductId value equal to `id`
// (ignoring ASCII case) and fills g_installed from the first that has it
// (installed_product_win.cpp). Returns: g_installed.found.
bool FindInstalledProduct(const char* id, uint32_t where);

}  // namespace ferry::stub
