// Removing the logged registry keys with their subkeys. The "Uninstall" entries go last,
// so that a removal that stops half-way still shows the product in Windows' list. Keys
// that become empty above a removed key go too, down to the second level of the path
// ("Software\Vendor"), but never inside Windows' own "Software\Microsoft".
#include <windows.h>

#include <cstring>

#include "common/handles_win.h"
#include "common/registry_win.h"
#include "common/run_log.h"
#include "common/text.h"
#include "uninstaller/paths.h"
#include "uninstaller/removal_win.h"

namespace ferry::uninstaller {

using stub::UniqueKey;

namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kWindowsOwn[] = "Software\\Microsoft";
constexpr int kMaxKeyDepth = 32;

bool IsUninstallEntry(const LoggedKey& key) {
  size_t n = sizeof kUninstallKey - 1;
  return key.path.length > n && stub::PrefixEqualsIgnoringCase(key.path.text, n, kUninstallKey);
}

// Deletes `path` below `parent` with everything below it (RegDeleteKeyA on NT leaves a
// key that has subkeys). Returns: true when the key itself went.
bool DeleteTree(HKEY parent, const char* path, int depth) {
  if (depth > kMaxKeyDepth) return false;
  UniqueKey key;
  if (RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WRITE, key.put()) != ERROR_SUCCESS) return false;
  char child[256];
  DWORD skipped = 0;  // subkeys that would not go stay in place, and are stepped over
  while (RegEnumKeyA(key.get(), skipped, child, sizeof child) == ERROR_SUCCESS) {
    DeleteTree(key.get(), child, depth + 1);
    UniqueKey still;
    if (RegOpenKeyExA(key.get(), child, 0, KEY_READ, still.put()) == ERROR_SUCCESS) ++skipped;
  }
  key.reset();
  return RegDeleteKeyA(parent, path) == ERROR_SUCCESS;
}

bool IsEmptyKey(HKEY root, const char* path) {
  UniqueKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  DWORD subkeys = 1, values = 1;
  return RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                          &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys == 0 && values == 0;
}

void DeleteEmptyParents(HKEY root, char* path) {
  for (;;) {
    char* last = std::strrchr(path, '\\');
    if (!last) return;
    *last = 0;
    if (!std::strchr(path, '\\')) return;  // the first level ("Software") stays
    if (IsWithinFolder(path, kWindowsOwn)) return;
    if (!IsEmptyKey(root, path) || RegDeleteKeyA(root, path) != ERROR_SUCCESS) return;
  }
}

void RemoveKey(Removal& removal, const LoggedKey& key) {
  char path[kPath + 64];
  if (key.path.length >= sizeof path) return;
  std::memcpy(path, key.path.text, key.path.length);
  path[key.path.length] = 0;
  HKEY root = stub::RootKeyOfCode(key.root);
  if (DeleteTree(root, path, 0)) stub::LogLine("registry key removed", path);
  DeleteEmptyParents(root, path);
  Step(removal);
}

}  // namespace

void RemoveLoggedKeys(Removal& removal, const Items<LoggedKey>& keys) {
  for (uint32_t i = keys.count; i-- > 0;)
    if (!IsUninstallEntry(keys.at[i])) RemoveKey(removal, keys.at[i]);
  for (uint32_t i = keys.count; i-- > 0;)
    if (IsUninstallEntry(keys.at[i])) RemoveKey(removal, keys.at[i]);
}

}  // namespace ferry::uninstaller
