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

// A function of a loaded system DLL ("kernel32.dll", "advapi32.dll") that only newer
// Windows versions have, typed `Function` (declared WINAPI); null where it is missing.
FARPROC LoadedSystemProcedure(const char* module, const char* name);
template <typename Function>
Function NewerSystemFunction(const char* module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(LoadedSystemProcedure(module, name)));
}

// 64-bit Windows' own system folder as this program reaches it: "<Windows>\Sysnative"
// from a 32-bit program (whose "System32" is the 32-bit "SysWOW64"), System32 from the
// 64-bit test twin. Returns: false when Windows does not say.
bool NativeSystemFolder(char* out, size_t capacity);

// LoadLibraryA with the full path "<system folder>\name".
// Returns: the module, or null when it does not load.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace ferry::stub
