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
};

extern InstalledProduct g_installed;

}  // namespace ferry::stub
