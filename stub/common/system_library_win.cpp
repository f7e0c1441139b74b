/*
 * Finds functions by name at run time and builds full paths to Windows's system folders. A lookup
 * that finds nothing gives null or false, so callers test the result before they call through it.
 */
#include "common/system_library_win.h"

#include <cstring>

#include "common/text.h"

namespace ferry::stub {

void RestrictDllSearchToSystem() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  auto set_directories =
      NewerSystemFunction<SetDefaultDllDirectoriesFn>("kernel32.dll", "SetDefaultDllDirectories");
  if (set_directories) set_directories(kSearchSystem32);
}

FARPROC LoadedSystemProcedure(const char* module, const char* name) {
  HMODULE loaded = GetModuleHandleA(module);
  return loaded ? GetProcAddress(loaded, name) : nullptr;
}

bool FindProcedures(HMODULE module, const char* const* names, size_t count, void* table) {
  for (size_t i = 0; i < count; ++i) {
    FARPROC proc = GetProcAddress(module, names[i]);
    if (!proc) return false;
    // Copied as bytes because the table is a struct of differently typed pointers; entry i lies i
    // pointer sizes from its start.
    std::memcpy(static_cast<char*>(table) + i * sizeof proc, &proc, sizeof proc);
  }
  return true;
}

bool NativeSystemFolder(char* out, size_t capacity) {
  char path[kPath + 16] = {};
#if defined(_WIN64)
  UINT length = GetSystemDirectoryA(path, kPath);
#else
  UINT length = GetWindowsDirectoryA(path, kPath);
  StripTrailingBackslash(path);
  AppendText(path, sizeof path, "\\Sysnative");
#endif
  if (length == 0 || length >= kPath) return false;
  CopyText(out, capacity, path);
  return true;
}

HMODULE LoadSystemLibrary(const char* name) {
  char path[kPath];
  UINT length = GetSystemDirectoryA(path, kPath);
  if (length == 0 || length >= kPath) return nullptr;
  AppendText(path, kPath, "\\");
  // AppendText cuts what does not fit, so a full buffer may hold a cut name: a length of 259 is
  // refused even if the path just fitted.
  if (AppendText(path, kPath, name) >= kPath - 1) return nullptr;
  return LoadLibraryA(path);
}

}  // namespace ferry::stub
