// Registry roots as Packages name them.
#pragma once
#include <windows.h>

#include <cstdint>

namespace ferry::stub {

// Root key code of a package record: 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER,
// 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS; any other value means HKEY_CURRENT_USER.
// Returns: the predefined root key.
inline HKEY RootKeyOfCode(uint32_t code) {
  switch (code) {
    case 0: return HKEY_CLASSES_ROOT;
    case 2: return HKEY_LOCAL_MACHINE;
    case 3: return HKEY_USERS;
    default: return HKEY_CURRENT_USER;
  }
}

}  // namespace ferry::stub
