/*
 * Builds full paths from a log's counted, unterminated names, and finds parents and containment by
 * comparing text alone, without asking the disk. An item's path extends its folder's path, and
 * both grow through one bounded append, so an overlong result is refused, not cut.
 */
#include "uninstaller/paths.h"

#include <cstring>

namespace ferry::uninstaller {

namespace {

bool Append(char* out, size_t capacity, size_t* used, const char* text, size_t length) {
  // Keeps `*used` below `capacity`, leaving room for the terminator: with 4 bytes left, 3
  // characters fit and 4 do not.
  if (length >= capacity - *used) return false;
  std::memcpy(out + *used, text, length);
  *used += length;
  out[*used] = 0;
  return true;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

// On false, `out` may hold just the install folder, so callers must not use it.
bool LoggedFolderPath(const char* install_folder, const Counted& folder, char* out,
                      size_t capacity) {
  if (capacity == 0 || folder.length == 0) return false;
  size_t used = 0;
  out[0] = 0;
  if (folder.text[0] != '.') return Append(out, capacity, &used, folder.text, folder.length);
  // "." or ".\sub": the install folder, then what follows the dot
  return Append(out, capacity, &used, install_folder, std::strlen(install_folder)) &&
         Append(out, capacity, &used, folder.text + 1, folder.length - 1u);
}

bool LoggedItemPath(const char* install_folder, const Counted& folder, const Counted& name,
                    char* out, size_t capacity) {
  if (!LoggedFolderPath(install_folder, folder, out, capacity)) return false;
  size_t used = std::strlen(out);
  return Append(out, capacity, &used, "\\", 1) &&
         Append(out, capacity, &used, name.text, name.length);
}

// Cuts in place; a refused path stays unchanged. "\\server\share\a" becomes "\\server\share",
// which is then refused.
bool ToParentFolder(char* path) {
  char* last = std::strrchr(path, '\\');
  if (!last || last == path) return false;
  size_t length = size_t(last - path);
  // "C:\a" has the parent "C:", a drive, never removed.
  if (length <= 2 && path[1] == ':') return false;
  // "\\server\share" is the least a network folder keeps.
  if (path[0] == '\\' && path[1] == '\\' && !std::memchr(path + 2, '\\', length - 2)) return false;
  *last = 0;
  return true;
}

bool IsWithinFolder(const char* path, const char* folder) {
  size_t n = std::strlen(folder);
  for (size_t i = 0; i < n; ++i)
    if (Lower(path[i]) != Lower(folder[i]) || path[i] == 0) return false;
  // The match must end at a separator: "C:\App2" is not within "C:\App".
  return path[n] == 0 || path[n] == '\\';
}

}  // namespace ferry::uninstaller
