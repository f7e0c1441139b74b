// Removing the logged registry keys with their subkeys. The "Uninstall" entries go last,
// so that a removal that stops half-way still shows the product in Windows' list. Keys
// that become empty above a removed key go too, down to the second level of the path
// ("Software\Vendor"), but never inside Windows' own "Software\Microsoft".
#include <windows.h>

#include <cstring>

#include "common/handles_win.h"
#include "common/registry_win.h"
#include "common/run_log.h"
#include "common/system_library_win.h"
#include "common/text.h"
#include "uninstaller/paths.h"
#include "uninstaller/removal_win.h"

namespace ferry::uninstaller {

using stub::UniqueKey;

namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kWindowsOwn[] = "Software\\Microsoft";
constexpr int kMaxKeyDepth = 32;

// Deletes the key `path` below `parent` (which has no subkeys) in the view of `view`
// (stub::ViewAccess). RegDeleteKeyA cannot reach the other view: RegDeleteKeyExA is
// looked up where Windows has it (Windows XP x64 and later).
LONG DeleteKeyInView(HKEY parent, const char* path, REGSAM view) {
  using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
  auto delete_ex = stub::NewerSystemFunction<DeleteKeyEx>("advapi32.dll", "RegDeleteKeyExA");
  if (delete_ex) return delete_ex(parent, path, view, 0);
  return RegDeleteKeyA(parent, path);
}

bool IsUninstallEntry(const LoggedKey& key) {
  size_t n = sizeof kUninstallKey - 1;
  return key.path.length > n && stub::PrefixEqualsIgnoringCase(key.path.text, n, kUninstallKey);
}

// Deletes `path` below `parent` in registry view `view` (stub::ViewAccess) with
// everything below it (RegDeleteKeyA on NT leaves a key that has subkeys).
// Returns: true when the key itself went.
bool DeleteTree(HKEY parent, const char* path, REGSAM view, int depth) {
  if (depth > kMaxKeyDepth) return false;
  UniqueKey key;
  if (RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WRITE | view, key.put()) != ERROR_SUCCESS)
    return false;
  char child[256];
  DWORD skipped = 0;  // subkeys that would not go stay in place, and are stepped over
  while (RegEnumKeyA(key.get(), skipped, child, sizeof child) == ERROR_SUCCESS) {
    DeleteTree(key.get(), child, view, depth + 1);
    UniqueKey still;
    if (RegOpenKeyExA(key.get(), child, 0, KEY_READ | view, still.put()) == ERROR_SUCCESS) ++skipped;
  }
  key.reset();
  return DeleteKeyInView(parent, path, view) == ERROR_SUCCESS;
}

bool IsEmptyKey(HKEY root, const char* path, REGSAM view) {
  UniqueKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) return false;
  DWORD subkeys = 1, values = 1;
  return RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                          &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys == 0 && values == 0;
}

void DeleteEmptyParents(HKEY root, char* path, REGSAM view) {
  for (;;) {
    char* last = std::strrchr(path, '\\');
    if (!last) return;
    *last = 0;
    if (!std::strchr(path, '\\')) return;  // the first level ("Software") stays
    if (IsWithinFolder(path, kWindowsOwn)) return;
    if (!IsEmptyKey(root, path, view) || DeleteKeyInView(root, path, view) != ERROR_SUCCESS)
      return;
  }
}

void RemoveKey(Removal& removal, const LoggedKey& key) {
  char path[kPath + 64];
  if (key.path.length >= sizeof path) return;
  std::memcpy(path, key.path.text, key.path.length);
  path[key.path.length] = 0;
  HKEY root = stub::RootKeyOfCode(key.root);
  REGSAM view = stub::ViewAccess(key.root);
  if (DeleteTree(root, path, view, 0)) stub::LogLine("registry key removed", path);
  DeleteEmptyParents(root, path, view);
  Step(removal);
}

void RemoveValue(const LoggedValue& value) {
  char key_path[kPath + 64], name[kPath + 64];
  if (value.key.length >= sizeof key_path || value.name.length >= sizeof name) return;
  std::memcpy(key_path, value.key.text, value.key.length);
  key_path[value.key.length] = 0;
  std::memcpy(name, value.name.text, value.name.length);
  name[value.name.length] = 0;
  UniqueKey key;
  if (RegOpenKeyExA(stub::RootKeyOfCode(value.root), key_path, 0,
                    KEY_SET_VALUE | stub::ViewAccess(value.root), key.put()) != ERROR_SUCCESS) {
    return;
  }
  if (RegDeleteValueA(key.get(), name) != ERROR_SUCCESS) return;
  char line[2 * (kPath + 64) + 2];
  const char* parts[] = {key_path, "\\", name};
  if (stub::JoinText(line, sizeof line, parts, 3)) stub::LogLine("registry value removed", line);
}

}  // namespace

void RemoveLoggedValues(Removal& removal, const Items<LoggedValue>& values) {
  for (uint32_t i = values.count; i-- > 0;) {
    RemoveValue(values.at[i]);
    Step(removal);
  }
}

void RemoveLoggedKeys(Removal& removal, const Items<LoggedKey>& keys) {
  for (uint32_t i = keys.count; i-- > 0;)
    if (!IsUninstallEntry(keys.at[i])) RemoveKey(removal, keys.at[i]);
  for (uint32_t i = keys.count; i-- > 0;)
    if (IsUninstallEntry(keys.at[i])) RemoveKey(removal, keys.at[i]);
}

}  // namespace ferry::uninstaller
