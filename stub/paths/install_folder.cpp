/*
 * Works out each Variant's default folder from its table, a previous folder that still exists on
 * disk, and variable expansion, in that order. The current install folder doubles as the working
 * buffer, so what one slot leaves there is the starting value of the next. Probing for a previous
 * folder changes the process's current directory.
 */
#include "paths/install_folder.h"

#include <cstring>

#include "common/text.h"
#include "format/byte_reader.h"
#include "format/variant_table.h"
#include "package/package_state.h"
#include "paths/folders.h"
#include "paths/system_access.h"
#include "paths/variables.h"

namespace ferry::stub {
namespace {

namespace vt = format::variant_table;

const char* Text(const Record& table, uint32_t field) {
  return format::TextAt(table.bytes, table.size, format::LoadU32(table.bytes + field));
}

// The previous folder from the registry location, else from the INI location.
void ReadPreviousFolder(const Record& table, char* previous) {
  // `previous` must arrive empty: without a key path nothing is written to it, and the INI step
  // tests its first byte.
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
  // The INI file is asked only when the registry gave no text. A registry folder that no longer
  // exists still blocks it, as existence is tested later.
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
  // "C:\App\app.exe" cannot be entered, but its last part has a dot, so "C:\App" is tried. A
  // missing "C:\App\old" has none and is emptied.
  if (last != nullptr && std::strchr(last + 1, '.') != nullptr) {
    *last = '\0';
    if (system.MakeCurrentFolder(previous)) return;
  }
  previous[0] = '\0';
}

}  // namespace

void DefaultInstallFolder(const Record& variant_table, char folder[kPath]) {
  char previous[kPath] = {};
  bool parent_mode = false;
  const char* default_folder = Text(variant_table, vt::kDefaultFolder);
  if (default_folder != nullptr) {
    // With the parent marker, `folder` keeps its incoming text, which is then the result if no
    // previous folder is found.
    if (EqualsIgnoringCase(default_folder, "#parent#")) parent_mode = true;
    else CopyText(folder, kPath, default_folder);
  }
  ReadPreviousFolder(variant_table, previous);
  if (previous[0] != '\0') {
    KeepExistingFolder(previous);
    if (previous[0] != '\0') {
      if (parent_mode) {
        // The parent is taken after the existence test: "C:\Apps\Foo" must exist, and "C:\Apps"
        // becomes the folder.
        char* last = const_cast<char*>(LastBackslash(previous));
        if (last != nullptr) *last = '\0';
      }
      CopyText(folder, kPath, previous);
      if (folder[0] != '\0') CorrectPathCase(folder);
    }
  }
  // Expansion comes last and in place, so it applies to whichever text won, including one kept
  // from the caller.
  ExpandVariables(folder, folder, kPath);
}

void ComputeDefaultFolder(VariantSlot* slot) {
  DefaultInstallFolder(slot->variant_table, g_current.install_folder);
  if (slot->install_folder != nullptr) {
    CopyText(slot->install_folder, kPath, g_current.install_folder);
  }
}

void ComputeDefaultFolders() {
  for (int v = 0; v < g_package.variant_count; ++v) ComputeDefaultFolder(&g_package.slots[v]);
  // The loop leaves the last slot's folder in g_current. With three slots and index 0, slot 2's
  // folder is there until slot 0's is copied back.
  if (g_current.index < 0 || g_current.index >= g_package.variant_count) return;
  const char* chosen = g_package.slots[g_current.index].install_folder;
  if (chosen != nullptr) CopyText(g_current.install_folder, kPath, chosen);
}

void InstallFolderWithoutBackslash(char out[kPath]) {
  CopyText(out, kPath, g_current.install_folder);
  StripTrailingBackslash(out);
}

void InstallFolderWithBackslash(char out[kPath]) {
  CopyText(out, kPath, g_current.install_folder);
  AddTrailingBackslash(out, kPath);
}

}  // namespace ferry::stub
