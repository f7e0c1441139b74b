/*
 * Stores the given text under the first free numbered RunOnce name, drawing names from
 * NextRunOnceName until a write succeeds or the numbers run out.
 */
#include <windows.h>

#include <cstring>

#include "common/handles_win.h"
#include "common/registry_win.h"
#include "system/run_once.h"

namespace ferry::stub {

bool AddRunOnceValue(const char* data) {
  UniqueKey key;
  if (OpenKeyOfCode(ProductMachineRoot(), "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                    KEY_QUERY_VALUE | KEY_SET_VALUE, true, key.put()) != ERROR_SUCCESS) {
    return false;
  }
  bool written = false;
  char name[16];
  while (!written && NextRunOnceName(name, sizeof name)) {
    BYTE existing[360];
    DWORD size = sizeof existing;
    LONG query = RegQueryValueExA(key.get(), name, nullptr, nullptr, existing, &size);
    // ERROR_MORE_DATA means a value longer than the buffer, so the name is taken too; its number
    // stays used up.
    if (query == ERROR_SUCCESS || query == ERROR_MORE_DATA) continue;  // never overwritten
    written = RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                             DWORD(std::strlen(data))) == ERROR_SUCCESS;
  }
  return written;
}

}  // namespace ferry::stub
