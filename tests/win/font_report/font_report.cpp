// Loaded into a running installer by tests/win/wizard_probe.exe: reads the font of every
// window of the process from inside it (the system does not carry WM_GETFONT between
// processes) and writes "HWND|face|height" lines to the file named by the environment
// variable FERRY_FONT_REPORT, written under a temporary name and then renamed, so that
// the probe sees the file only when it is complete.
#include <windows.h>

#include <cstdio>

namespace {

FILE* g_out = nullptr;

void Report(HWND window) {
  auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  LOGFONTA description = {};
  if (font && GetObjectA(font, sizeof description, &description) == sizeof description) {
    std::fprintf(g_out, "%p|%s|%ld\n", static_cast<void*>(window), description.lfFaceName, description.lfHeight);
  } else {
    std::fprintf(g_out, "%p|-|0\n", static_cast<void*>(window));
  }
}

BOOL CALLBACK VisitChild(HWND window, LPARAM) {
  Report(window);
  return TRUE;
}

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  Report(window);
  EnumChildWindows(window, VisitChild, 0);
  return TRUE;
}

DWORD WINAPI Work(void*) {
  char path[MAX_PATH], temporary[MAX_PATH + 4];
  if (!GetEnvironmentVariableA("FERRY_FONT_REPORT", path, MAX_PATH)) return 1;
  std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
  g_out = std::fopen(temporary, "w");
  if (!g_out) return 1;
  EnumWindows(VisitTopLevel, 0);
  std::fclose(g_out);
  MoveFileA(temporary, path);
  return 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  // The work needs window messages, which must not be sent under the loader's lock.
  if (reason == DLL_PROCESS_ATTACH) CloseHandle(CreateThread(nullptr, 0, Work, nullptr, 0, nullptr));
  return TRUE;
}
