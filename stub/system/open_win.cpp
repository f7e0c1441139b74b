// The shell's "open", with the extension's registered open command as the fallback.
// Kept small: the program entries (documents to view, programs to run) of the
// system-integration work build on it.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "common/handles_win.h"
#include "common/text.h"
#include "system/open.h"

namespace ferry::stub {
namespace {

// Reads the default value of HKEY_CLASSES_ROOT\`key` into `out` (kPath bytes).
// Returns: false when it cannot be read or does not fit.
bool ReadClassValue(const char* key, char* out) {
  UniqueKey opened;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_QUERY_VALUE, opened.put()) !=
      ERROR_SUCCESS) {
    return false;
  }
  LONG size = kPath - 1;  // the value need not end with a NUL of its own
  if (RegQueryValueA(opened.get(), nullptr, out, &size) != ERROR_SUCCESS) return false;
  out[size] = '\0';
  return out[0] != '\0';
}

}  // namespace

void OpenWithAssociation(const char* file, const char* extension) {
  if (reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", file, nullptr, nullptr,
                                              SW_SHOW)) > 32) {
    return;
  }
  char type[kPath + 20];
  if (!ReadClassValue(extension, type) ||
      !AppendIfFits(type, sizeof type, "\\shell\\open\\command")) {
    return;
  }
  char command[kPath];
  if (!ReadClassValue(type, command)) return;
  // The file takes the place of the "%1" placeholder (quoted or bare) and of anything
  // after it; a command without one gets the file appended.
  char* placeholder = std::strstr(command, "\"%1\"");
  if (placeholder == nullptr) placeholder = std::strstr(command, "%1");
  if (placeholder != nullptr) *placeholder = '\0';
  char expanded[kPath];
  DWORD length = ExpandEnvironmentStringsA(command, expanded, sizeof expanded);
  if (length == 0 || length > sizeof expanded) return;
  // Quoted, so that a file whose path has blanks reaches the program as one argument.
  char line[kPath + 1024];
  const char* parts[] = {expanded, " \"", file, "\""};
  if (!JoinText(line, sizeof line, parts, 4)) return;
  WinExec(line, SW_SHOW);
}

}  // namespace ferry::stub
