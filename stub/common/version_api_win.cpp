/*
 * Forwards version-information calls to functions looked up in version.dll. Each wrapper goes
 * through Library, which loads the DLL on the first call and keeps the pointers in g_version for
 * later ones. A missing DLL or function leaves its pointer null, and the wrapper then returns 0
 * without touching the caller's output arguments.
 */
#include "common/version_api_win.h"

#include "common/system_library_win.h"

namespace ferry::stub {
namespace {

using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
using FindFn = DWORD(WINAPI*)(DWORD, LPCSTR, LPCSTR, LPCSTR, LPSTR, PUINT, LPSTR, PUINT);

// Each pointer can be null independently of the others, so a wrapper tests the one it uses.
struct VersionLibrary {
  bool tried = false;
  SizeFn size = nullptr;
  InfoFn info = nullptr;
  QueryFn query = nullptr;
  FindFn find = nullptr;
};

VersionLibrary g_version;

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loaded once and kept until the process ends.
const VersionLibrary& Library() {
  if (!g_version.tried) {
    // Set before the load, so a failed attempt is not repeated on later calls.
    g_version.tried = true;
    // The module handle is not kept or freed: the pointers stay valid only while the DLL remains
    // loaded.
    if (HMODULE module = LoadSystemLibrary("version.dll")) {
      g_version.size = Lookup<SizeFn>(module, "GetFileVersionInfoSizeA");
      g_version.info = Lookup<InfoFn>(module, "GetFileVersionInfoA");
      g_version.query = Lookup<QueryFn>(module, "VerQueryValueA");
      g_version.find = Lookup<FindFn>(module, "VerFindFileA");
    }
  }
  return g_version;
}

}  // namespace

DWORD VersionInfoSize(const char* path, DWORD* handle) {
  return Library().size ? Library().size(path, handle) : 0;
}

BOOL VersionInfo(const char* path, DWORD handle, DWORD size, void* block) {
  return Library().info ? Library().info(path, handle, size, block) : FALSE;
}

BOOL VersionQueryValue(const void* block, const char* sub_block, void** buffer, UINT* length) {
  return Library().query ? Library().query(block, sub_block, buffer, length) : FALSE;
}

DWORD VersionFindFile(DWORD flags, const char* file_name, const char* windows_folder,
                      const char* application_folder, char* current_folder,
                      UINT* current_length, char* destination_folder,
                      UINT* destination_length) {
  if (!Library().find) return 0;
  return Library().find(flags, file_name, windows_folder, application_folder, current_folder,
                        current_length, destination_folder, destination_length);
}

}  // namespace ferry::stub
