/* Hello: the sample product that the example installer carries. A real Win32
   program: a message box that says which version is installed and where. Given a
   .hello document (the installer associates the extension with it) it shows the
   document's first line instead. With the argument /quiet it only exits with code 0,
   so scripts can check that it runs. */
#include <windows.h>

#include <string.h>

/* The first line of the document named by the command line (quotes removed), or
   false when it cannot be read. */
static BOOL ReadDocument(const char* command_line, char* line, DWORD size) {
  char path[MAX_PATH];
  const char* start = command_line[0] == '"' ? command_line + 1 : command_line;
  lstrcpynA(path, start, sizeof path);
  char* quote = strchr(path, '"');
  if (quote != NULL) *quote = '\0';
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD read = 0;
  BOOL ok = ReadFile(file, line, size - 1, &read, NULL);
  CloseHandle(file);
  if (!ok) return FALSE;
  line[read] = '\0';
  line[strcspn(line, "\r\n")] = '\0';
  return TRUE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  if (strstr(command_line, "/quiet") != NULL) return 0;
  char text[MAX_PATH + 64];
  char line[256];
  if (command_line[0] != '\0' && ReadDocument(command_line, line, sizeof line)) {
    wsprintfA(text, "Hello opens a document:\n\n%s", line);
  } else {
    char path[MAX_PATH];
    if (GetModuleFileNameA(NULL, path, sizeof path) == 0) lstrcpyA(path, "?");
    wsprintfA(text, "Hello from Ferry!\n\nHello 1.0 runs from\n%s", path);
  }
  MessageBoxA(NULL, text, "Hello", MB_OK | MB_ICONINFORMATION);
  return 0;
}
