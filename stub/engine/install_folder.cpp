/*
 * Proposes an install folder in layers: the table's default goes into the current folder first,
 * then a previous installation's folder overwrites it if that still exists. Table texts are found
 * through stored offsets and can be null, so callers test them before use. The previous folder is
 * passed between the steps in g_paths.previous_folder, where an empty text means that none was
 * found or kept.
 */
#include "engine/install_folder.h"

#include <cstring>

#include "engine/paths.h"
#include "engine/system_access.h"
#include "engine/variables.h"
#include "format/byte_reader.h"
#include "format/variant_table.h"
#include "package/variants.h"

namespace ferry::stub {
namespace {

namespace vt = format::variant_table;

// `field` is the byte position of a 32-bit offset within the table, not the position of the text
// itself.
const char* Text(const Record& table, uint32_t field) {
  return format::TextAt(table.bytes, table.size, format::LoadU32(table.bytes + field));
}

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  // True only when both texts end together: "#parent" against "#parent#" stops at NUL against '#'
  // and gives false.
  return *a == *b;
}

// The previous folder from the registry location, else from the INI location.
void ReadPreviousFolder(const Record& table, char* previous) {
  SystemAccess& system = ActiveSystemAccess();
  const char* key = Text(table, vt::kFolderKeyPath);
  if (key != nullptr) {
    const char* value = Text(table, vt::kFolderValueName);
    system.ReadRegistryText(format::LoadU32(table.bytes + vt::kFolderKeyRoot), key,
                            value != nullptr ? value : "", previous, kPath);
  }
  const char* file = Text(table, vt::kFolderIniFile);
  const char* section = Text(table, vt::kFolderIniSection);
  const char* ini_key = Text(table, vt::kFolderIniKey);
  // The INI location counts only while the buffer is still empty, so the caller must empty it
  // beforehand.
  if (previous[0] == '\0' && file != nullptr && section != nullptr && ini_key != nullptr) {
    system.ReadIniText(file, section, ini_key, previous, kPath);
  }
}

// Keeps `previous` when it names an existing folder, or a file (a last part with a '.')
// inside one, which is then cut to that folder; otherwise empties it.
void KeepExistingFolder(char* previous) {
  SystemAccess& system = ActiveSystemAccess();
  if (system.MakeCurrentFolder(previous)) return;
  char* last = const_cast<char*>(LastBackslash(previous));
  // "C:\App\app.exe" is tried again as "C:\App"; "C:\App\old" has no dot in its last part and is
  // dropped.
  if (last != nullptr && std::strchr(last + 1, '.') != nullptr) {
    *last = '\0';
    if (system.MakeCurrentFolder(previous)) return;
  }
  previous[0] = '\0';
}

}  // namespace

void DefaultInstallFolder(const Record& variant_table) {
  char* folder = g_current.install_folder;
  char* previous = g_paths.previous_folder;
  previous[0] = '\0';
  bool parent_mode = false;
  const char* default_folder = Text(variant_table, vt::kDefaultFolder);
  if (default_folder != nullptr) {
    if (SameIgnoringCase(default_folder, "#parent#")) parent_mode = true;
    else CopyText(folder, kPath, default_folder);
  }
  ReadPreviousFolder(variant_table, previous);
  if (previous[0] != '\0') {
    KeepExistingFolder(previous);
    if (previous[0] != '\0') {
      if (parent_mode) {
        // A file name is already cut off here, so "C:\Games\One\a.exe" arrives as "C:\Games\One"
        // and leaves "C:\Games".
        char* last = const_cast<char*>(LastBackslash(previous));
        if (last != nullptr) *last = '\0';
      }
      CopyText(folder, kPath, previous);
      if (folder[0] != '\0') CorrectPathCase(folder);
    }
  }
  ExpandVariables(folder, folder, kPath);
}

}  // namespace ferry::stub
