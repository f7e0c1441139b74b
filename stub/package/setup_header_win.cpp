// Skip-if-installed: the SetupHeader's installed-product key.
#include <windows.h>

#include "common/handles_win.h"
#include "common/registry_win.h"
#include "package/setup_header.h"

namespace ferry::stub {

bool InstalledKeyExists() {
  namespace sh = format::setup_header;
  uint32_t root = SetupU32(sh::kInstalledKeyRoot);
  if (root == 0) return false;
  // The field holds a predefined root handle value (0x80000002 for HKEY_LOCAL_MACHINE);
  // predefined handles are sign-extended 32-bit values on 64-bit Windows.
  // format::kRootView64, which no predefined handle value has, asks for the 64-bit view.
  LONG handle_value = static_cast<LONG>(root & ~format::kRootView64);
  HKEY root_key = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(handle_value));
  UniqueKey key;
  return RegOpenKeyExA(root_key, SetupText(sh::kInstalledKeyPath), 0, KEY_READ | ViewAccess(root),
                       key.put()) == ERROR_SUCCESS;
}

}  // namespace ferry::stub
