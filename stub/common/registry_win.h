// Registry roots and keys as Packages name them.
#pragma once
#include <windows.h>

#include <cstdint>

#include "format/registry_view.h"

namespace ferry::stub {

// Root key code of a package record, low byte: 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER,
// 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS; any other value means HKEY_CURRENT_USER. In a
// per-user run (g_startup.per_user) nothing goes where the user may have no rights:
// HKEY_LOCAL_MACHINE means HKEY_CURRENT_USER and HKEY_CLASSES_ROOT the user's own classes
// (HKCU\Software\Classes, opened once and kept for the run).
// Returns: the root key.
HKEY RootKeyOfCode(uint32_t code);

// The code of HKEY_LOCAL_MACHINE: the machine's root, or the user's in a per-user run.
inline constexpr uint32_t kMachineRoot = format::kRootLocalMachine;

// kMachineRoot in the registry view of the product (g_startup.view64): the root of the
// keys the installer writes for itself (the "Uninstall" entry, RunOnce, SharedDLLs).
uint32_t ProductMachineRoot();

// The access bit of the view `code` names: KEY_WOW64_64KEY with format::kRootView64,
// else none (the program's own view).
REGSAM ViewAccess(uint32_t code);

// Opens `path` below the root of `code` in the view the code names, with `access`;
// `create` creates what is missing. Returns: the Windows status; `*key` is set on success.
LONG OpenKeyOfCode(uint32_t code, const char* path, REGSAM access, bool create, HKEY* key);

}  // namespace ferry::stub
