// System DLLs load from the system folder only. An installer is usually started from a
// downloads folder, where a planted DLL with a system DLL's name must never be loaded.
#pragma once
#include <windows.h>

namespace ferry::stub {

// Restricts the process's default DLL search to the system folder when kernel32 offers
// SetDefaultDllDirectories (looked up at run time); older systems rely on the full paths
// of LoadSystemLibrary. Call first thing at start-up.
void RestrictDllSearchToSystem();

// Looks up `count` functions of `module` by name into `table`, a struct of `count`
// function pointers in the order of `names` (declared WINAPI where the function is).
// Returns: false when one of them is missing (the table is then incomplete).
bool FindProcedures(HMODULE module, const char* const* names, size_t count, void* table);

// LoadLibraryA with the full path "<system folder>\name".
// Returns: the module, or null when it does not load.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace ferry::stub
