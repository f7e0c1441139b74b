// A DLL that registers itself as a COM server would: DllRegisterServer writes
// HKLM\Software\Classes\CLSID\{...}\InprocServer32 = its own path (with its threading
// model), DllUnregisterServer deletes the CLSID key. Built for 64-bit Windows it shows
// which registry view a registration reached: a 64-bit DLL, run by 64-bit regsvr32,
// writes the 64-bit view.
#include <windows.h>

namespace {

HMODULE g_module;
constexpr char kClassKey[] = "Software\\Classes\\CLSID\\{6F4E1C2A-7D3B-4E8F-9A51-F3E2C0B7D164}";
constexpr char kServerKey[] =
    "Software\\Classes\\CLSID\\{6F4E1C2A-7D3B-4E8F-9A51-F3E2C0B7D164}\\InprocServer32";

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(g_module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  HKEY key;
  if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kServerKey, &key) != ERROR_SUCCESS) return E_FAIL;
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), n + 1);
  RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
  RegCloseKey(key);
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kServerKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kClassKey);
  return S_OK;
}
