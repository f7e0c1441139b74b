/* Hello: the sample product that the example installer carries. A real Win32
   program: a message box that says which version is installed and where. With the
   argument /quiet it only exits with code 0, so scripts can check that it runs. */
#include <windows.h>

#include <string.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  if (strstr(command_line, "/quiet") != NULL) return 0;
  char path[MAX_PATH];
  char text[MAX_PATH + 64];
  if (GetModuleFileNameA(NULL, path, sizeof path) == 0) lstrcpyA(path, "?");
  wsprintfA(text, "Hello from Ferry!\n\nHello 1.0 runs from\n%s", path);
  MessageBoxA(NULL, text, "Hello", MB_OK | MB_ICONINFORMATION);
  return 0;
}
