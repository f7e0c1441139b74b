// Registry roots as Packages name them.
#pragma once
#include <windows.h>

#include <cstdint>

namespace ferry::stub {

// Root key code of a package record: 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER,
// 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS; any other value means HKEY_CURRENT_USER. In a
// per-user run (g_startup.per_user) nothing goes where the user may have no rights:
// HKEY_LOCAL_MACHINE means HKEY_CURRENT_USER and HKEY_CLASSES_ROOT the user's own classes
// (HKCU\Software\Classes, opened once and kept for the run).
// Returns: the root key.
HKEY RootKeyOfCode(uint32_t code);

// The code of HKEY_LOCAL_MACHINE: the machine's root, or the user's in a per-user run.
inline constexpr uint32_t kMachineRoot = 2;

}  // namespace ferry::stub
