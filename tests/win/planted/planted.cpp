// A DLL that says when it is loaded. The tests put copies of it beside an installer under
// the names of system DLLs (uxtheme.dll, RICHED20.DLL, RICHED32.DLL): the installer must
// load those from the system folder only, so these copies must stay silent.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) OutputDebugStringA("ferry-test: planted DLL loaded\n");
  return TRUE;
}
