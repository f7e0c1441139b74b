// A product's program that is running while its installer or uninstaller runs: it shows
// a top-level window and holds its own program file open without write sharing, so the
// file is in use (under Wine too) until the program ends.
//
//   busy_program.exe            (no arguments: it is also what a restart starts)
//
// At its start it appends its process id and a line break to
// %TEMP%\ferry-busy-<its file name>.txt (a test sees a restart as a second line). It ends
// on WM_CLOSE, and when Windows ends the session, and then appends its id to
// %TEMP%\ferry-busy-<its file name>.closed.txt (a program that was ended leaves no line
// there). With a file "<its file name>.ignore-close" beside it, it ignores WM_CLOSE and
// refuses to end the session. It always ends, without a line, once
// %TEMP%\ferry-busy-<its file name>.quit exists: the tests' cleanup.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr UINT_PTR kQuitTimer = 1;
char g_name[MAX_PATH];       // the program file's name
bool g_ignores_close = false;

void TempFileName(char* out, const char* suffix) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::snprintf(out, MAX_PATH, "%sferry-busy-%s%s", temp, g_name, suffix);
}

void AppendId(const char* suffix) {
  char path[MAX_PATH];
  TempFileName(path, suffix);
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%lu\n", GetCurrentProcessId());
    std::fclose(file);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CLOSE:
      if (!g_ignores_close) DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
      return g_ignores_close ? FALSE : TRUE;
    case WM_ENDSESSION:
      if (w) DestroyWindow(window);
      return 0;
    case WM_TIMER: {
      char quit[MAX_PATH];
      TempFileName(quit, ".quit");
      if (GetFileAttributesA(quit) != INVALID_FILE_ATTRIBUTES) ExitProcess(0);
      return 0;
    }
    case WM_DESTROY:
      AppendId(".closed.txt");
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, w, l);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  const char* slash = std::strrchr(self, '\\');
  std::snprintf(g_name, sizeof g_name, "%s", slash ? slash + 1 : self);
  char ignore[MAX_PATH + 16];
  std::snprintf(ignore, sizeof ignore, "%s.ignore-close", self);
  g_ignores_close = GetFileAttributesA(ignore) != INVALID_FILE_ATTRIBUTES;
  HANDLE own = CreateFileA(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (own == INVALID_HANDLE_VALUE) return 2;
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = "FerryBusyProgram";
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, "FerryBusyProgram", g_name, WS_OVERLAPPEDWINDOW, 40, 40,
                                320, 120, nullptr, nullptr, instance, nullptr);
  if (!window) return 3;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  SetTimer(window, kQuitTimer, 100, nullptr);
  AppendId(".txt");
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  CloseHandle(own);
  return 0;
}
