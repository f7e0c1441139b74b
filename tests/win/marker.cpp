// A program that installers start in the tests: it appends one line to a log file and
// exits with a chosen code.
//
//   marker.exe <log-file> <tag> [more arguments...]
//
// The line is "<tag>|<current folder>|<more arguments, blank-separated>", an argument
// that names an existing file written as its long path. The exit code
// is the number after "exit=" among the arguments, else 0. "hold=N" keeps the program
// running N milliseconds before it writes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  std::string rest;
  int code = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::strncmp(argv[i], "exit=", 5) == 0) code = std::atoi(argv[i] + 5);
    if (std::strncmp(argv[i], "hold=", 5) == 0) Sleep(DWORD(std::atoi(argv[i] + 5)));
    char long_path[MAX_PATH];
    DWORD length = GetLongPathNameA(argv[i], long_path, MAX_PATH);
    bool file = length != 0 && length < MAX_PATH;
    rest += (i > 3 ? " " : "") + std::string(file ? long_path : argv[i]);
  }
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  // Several markers may append at once: retry while another holds the file.
  for (int attempt = 0; attempt < 200; ++attempt) {
    HANDLE log = CreateFileA(argv[1], FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
      Sleep(25);
      continue;
    }
    std::string line = std::string(argv[2]) + "|" + folder + "|" + rest + "\r\n";
    DWORD written = 0;
    WriteFile(log, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(log);
    return code;
  }
  return 101;
}
