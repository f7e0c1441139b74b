// Finding the installed copy: every subkey of the "Uninstall" key, in the registry roots
// and views the Package's scope and architecture allow, is asked for its FerryProductId.
#include <windows.h>

#include "common/handles_win.h"
#include "common/run_log.h"
#include "common/text.h"
#include "system/installed_product.h"

namespace ferry::stub {
namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A text value of at most capacity - 1 bytes into `out` (empty when absent, too long or
// not a text). Returns: true when it was read.
bool ReadTextValue(HKEY key, const char* name, char* out, DWORD capacity) {
  ZeroMemory(out, capacity);
  DWORD type = 0, size = capacity - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    return true;
  }
  out[0] = '\0';
  return false;
}

// Looks through the subkeys of one root's "Uninstall" key; fills g_installed from the
// first whose FerryProductId is `id`.
bool SearchRoot(HKEY root, REGSAM view, const char* id) {
  UniqueKey list;
  if (RegOpenKeyExA(root, kUninstallKey, 0, KEY_READ | view, list.put()) != ERROR_SUCCESS) return false;
  char name[kPath], value[kPath + 1], location[kPath + 1], command[kPath + 3];
  for (DWORD index = 0;; ++index) {
    LONG listed = RegEnumKeyA(list.get(), index, name, sizeof name);
    if (listed != ERROR_SUCCESS && listed != ERROR_MORE_DATA) return false;  // the end, or unreadable
    UniqueKey entry;
    if (listed != ERROR_SUCCESS || RegOpenKeyExA(list.get(), name, 0, KEY_QUERY_VALUE | view, entry.put()) != ERROR_SUCCESS ||
        !ReadTextValue(entry.get(), "FerryProductId", value, sizeof value) || !EqualsIgnoringCase(value, id)) {
      continue;
    }
    ReadTextValue(entry.get(), "DisplayVersion", value, sizeof value);
    ReadTextValue(entry.get(), "InstallLocation", location, sizeof location);
    ReadTextValue(entry.get(), "UninstallString", command, sizeof command);
    TakeInstalledEntry(value, location, command, root == HKEY_CURRENT_USER, view == KEY_WOW64_64KEY);
    return true;
  }
  return false;
}

}  // namespace

bool FindInstalledProduct(const char* id, uint32_t where) {
  g_installed = InstalledProduct{};
  bool found = ((where & kSearchMachine64) && SearchRoot(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, id)) ||
               ((where & kSearchMachine) && SearchRoot(HKEY_LOCAL_MACHINE, 0, id)) ||
               ((where & kSearchUser) && SearchRoot(HKEY_CURRENT_USER, 0, id));
  if (!found) return false;
  char text[sizeof g_installed.display_version + kPath + 8];
  const char* parts[] = {g_installed.display_version, " in ", g_installed.folder};
  JoinText(text, sizeof text, parts, 3);
  LogLine("installed", text);
  return true;
}

}  // namespace ferry::stub
