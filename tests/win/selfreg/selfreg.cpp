// A self-registering DLL: DllRegisterServer and DllUnregisterServer each write a value
// under HKCU\Software\Ferry Tests\SelfReg named by the DLL's own file name and the entry
// point ("x.dll registered", "x.dll unregistered"), so a test can see which DLL ran which
// entry point in the installer's process. Built with
// --kill-at: the exports carry their plain names on i686 too, as COM DLLs' do.
#include <windows.h>

#include "selfreg.h"

namespace {

HMODULE g_module;

HRESULT Record(const char* what) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(g_module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  char value[MAX_PATH + 16];
  lstrcpyA(value, name);
  lstrcatA(value, " ");
  lstrcatA(value, what);
  char data[64];
  lstrcpyA(data, what);
#ifdef SELFREG_IMPORTER
  // The helper beside this DLL, loaded as its import, adds its own word.
  lstrcatA(data, " ");
  lstrcatA(data, HelperWord());
#endif
  HKEY key;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Ferry Tests\\SelfReg", &key) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), lstrlenA(data) + 1);
  RegCloseKey(key);
  return S_OK;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() { return Record("registered"); }

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  return Record("unregistered");
}
