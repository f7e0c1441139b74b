#include "paths/folders.h"

#include <cstring>

#include "common/text.h"
#include "paths/system_access.h"

namespace ferry::stub {

namespace {

bool IsDriveRoot(const char* path) {
  return path[0] != '\0' && path[1] == ':' && path[2] == '\\';
}

// Where the search for the first level's separator starts: past "\\" or "X:\".
size_t FirstSeparatorSearch(const char* path) {
  if (path[0] == '\\' && path[1] == '\\') return 2;
  if (IsDriveRoot(path)) return 3;
  return 0;
}

bool MakeLevel(SystemAccess& system, const char* level) {
  if (system.MakeCurrentFolder(level)) return true;
  if (!system.CreateFolder(level)) return false;
  return system.MakeCurrentFolder(level);
}

bool HasWildcard(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '*' || text[i] == '?') return true;
  }
  return false;
}

// Appends "\component" (no '\' at the very start of a relative path) to `work`, looks
// it up and puts the reported name in its place. False when it is not found.
bool AppendFoundComponent(SystemAccess& system, char* work, const char* component,
                          size_t length) {
  if (length == 0 || HasWildcard(component, length)) return false;
  size_t base = std::strlen(work);
  size_t separator = base != 0 ? 1 : 0;
  if (base + separator + length >= kPath) return false;
  if (separator != 0) work[base] = '\\';
  std::memcpy(work + base + separator, component, length);
  work[base + separator + length] = '\0';
  char found[kPath];
  if (!system.FindName(work, found, sizeof found)) return false;
  work[base + separator] = '\0';
  return AppendIfFits(work, kPath, found);
}

}  // namespace

FolderStatus CreateFolderPath(const char* path) {
  char copy[kPath];
  if (std::strlen(path) >= sizeof copy) return FolderStatus::kFailed;
  CopyText(copy, sizeof copy, path);
  char* last = const_cast<char*>(LastBackslash(copy));
  if (last != nullptr) last[1] = '\0';
  SystemAccess& system = ActiveSystemAccess();
  // Files of one folder come one after another: the chain was made for the first of them
  // and left current, so the later ones cost no file-system round trips.
  if (last != nullptr && system.IsCurrentFolder(copy)) return FolderStatus::kOk;
  size_t start = FirstSeparatorSearch(copy);
  const char* separator = std::strchr(copy + start, '\\');
  if (separator == nullptr) {
    StripTrailingBackslash(copy);
    return MakeLevel(system, copy) ? FolderStatus::kOk : FolderStatus::kFailed;
  }
  // Each level ends with its backslash, so a path rooted at "\" starts with the root.
  char level[kPath];
  for (; separator != nullptr; separator = std::strchr(separator + 1, '\\')) {
    size_t length = size_t(separator - copy) + 1;
    std::memcpy(level, copy, length);
    level[length] = '\0';
    if (!MakeLevel(system, level)) return FolderStatus::kFailed;
  }
  return FolderStatus::kOk;
}

void CorrectPathCase(char* path) {
  SystemAccess& system = ActiveSystemAccess();
  char work[kPath] = {};
  const char* p = path;
  if (p[0] != '\0' && p[1] == ':') {
    work[0] = p[0];
    work[1] = ':';
    p += 2;
  }
  bool rooted = *p == '\\';
  while (*p == '\\') ++p;
  if (rooted && work[0] == '\0') return;  // "\\server\share" or "\folder": left as is
  int components = 0;
  while (*p != '\0') {
    const char* end = std::strchr(p, '\\');
    size_t length = end != nullptr ? size_t(end - p) : std::strlen(p);
    if (!AppendFoundComponent(system, work, p, length)) return;
    ++components;
    p += length;
    while (*p == '\\') ++p;
  }
  if (components == 0) return;
  CopyText(path, kPath, work);
}

}  // namespace ferry::stub
