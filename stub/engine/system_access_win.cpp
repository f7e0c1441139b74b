// Folder, registry and INI services for folder resolution, from the Win32 API.
#include <windows.h>
#include <shlobj.h>
#include <winver.h>

#include "common/registry_win.h"
#include "common/version_api_win.h"
#include "engine/paths.h"
#include "engine/system_access.h"
#include "engine/variables.h"

namespace ferry::stub {
namespace {

// Asks the shell for the folder's item list and turns that into a path. `out` is written only on
// success; a folder without a file system path counts as a failure.
bool SpecialFolder(int csidl, char* out, size_t capacity) {
  LPITEMIDLIST list = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &list) != S_OK || list == nullptr) return false;
  char path[MAX_PATH] = {};
  BOOL found = SHGetPathFromIDListA(list, path);
  // The shell allocated the list and the caller must free it; doing so before the test covers both
  // returns below.
  CoTaskMemFree(list);
  if (!found || path[0] == '\0') return false;
  CopyText(out, capacity, path);
  return true;
}

// Lets the version API propose where a shared file belongs, given the Windows folder and the
// application's folder, and falls back to the system folder when it proposes nothing.
bool SharedFileFolder(const char* base_name, const char* install_folder, char* out,
                      size_t capacity) {
  char windows[MAX_PATH] = {}, application[MAX_PATH] = {}, current[MAX_PATH] = {},
       destination[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  CopyText(application, MAX_PATH, install_folder);
  StripTrailingBackslash(application);
  UINT current_size = MAX_PATH, destination_size = MAX_PATH;
  // The result is not looked at: an empty `destination` is the one sign that there is no proposal.
  VersionFindFile(VFFF_ISSHAREDFILE, base_name, windows, application, current, &current_size,
                  destination, &destination_size);
  destination[MAX_PATH - 1] = '\0';
  if (destination[0] == '\0') {
    UINT length = GetSystemDirectoryA(destination, MAX_PATH);
    // A length of MAX_PATH or more is the size the call would have needed; the buffer then holds
    // no usable path.
    if (length == 0 || length >= MAX_PATH) return false;
  }
  CopyText(out, capacity, destination);
  return true;
}

// For calls that return the length written, 0 on failure, or the needed size when the buffer is
// too small. The last two both give false and leave `out` alone.
template <typename Reader>
bool PlainFolder(char* out, size_t capacity, Reader reader) {
  char path[MAX_PATH + 1] = {};
  DWORD length = reader(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  CopyText(out, capacity, path);
  return true;
}

class WindowsSystemAccess final : public SystemAccess {
 public:
  bool MakeCurrentFolder(const char* path) override { return SetCurrentDirectoryA(path) != 0; }
  bool CreateFolder(const char* path) override { return CreateDirectoryA(path, nullptr) != 0; }

  // Compares text, ignoring case: "C:\Apps\" equals "c:\apps", but a short name or a relative path
  // does not equal the full path of the same folder.
  bool IsCurrentFolder(const char* folder) override {
    char current[MAX_PATH], wanted[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
    if (length == 0 || length >= MAX_PATH) return false;
    CopyText(wanted, MAX_PATH, folder);
    StripTrailingBackslash(current);
    StripTrailingBackslash(wanted);
    return lstrcmpiA(current, wanted) == 0;
  }

  // Gives the name as the file system stores it, without its folder: for "C:\PROGRA~1" that is
  // typically "Program Files". With wildcards in `path` the first match counts.
  bool FindName(const char* path, char* out, size_t capacity) override {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    CopyText(out, capacity, data.cFileName);
    return true;
  }

  void ReadRegistryText(uint32_t root_code, const char* key_path, const char* value, char* out,
                        size_t capacity) override {
    out[0] = '\0';
    HKEY key;
    if (RegOpenKeyExA(RootKeyOfCode(root_code), key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    char text[MAX_PATH + 1] = {};
    // One less than the zeroed buffer, so a value stored without its NUL still ends in one. A
    // longer value makes the query fail and leaves `out` empty.
    DWORD size = MAX_PATH;
    LONG status = RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS) CopyText(out, capacity, text);
  }

  // The value is cut to MAX_PATH - 1 characters, 259, before it reaches `out`.
  void ReadIniText(const char* file, const char* section, const char* key, char* out,
                   size_t capacity) override {
    out[0] = '\0';
    char text[MAX_PATH] = {};
    GetPrivateProfileStringA(section, key, "", text, MAX_PATH, file);
    CopyText(out, capacity, text);
  }

  // A code without a case, such as 4, returns false with `out` untouched. Results differ in their
  // ending: the temporary folder (7) comes with a trailing backslash, the Windows folder (1)
  // without one unless it is a root.
  bool DestinationFolder(uint32_t code, const char* base_name, const char* install_folder,
                         char* out, size_t capacity) override {
    switch (code) {
      case 1: return PlainFolder(out, capacity, [](char* b, DWORD n) -> DWORD { return GetWindowsDirectoryA(b, n); });
      case 2: return SharedFileFolder(base_name, install_folder, out, capacity);
      case 3: return SpecialFolder(CSIDL_FONTS, out, capacity);
      case 5: return SpecialFolder(CSIDL_DESKTOPDIRECTORY, out, capacity);
      case 6: return SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY, out, capacity);
      // GetTempPathA takes the size first, so the lambda swaps the arguments into the order
      // PlainFolder uses.
      case 7: return PlainFolder(out, capacity, [](char* b, DWORD n) -> DWORD { return GetTempPathA(n, b); });
      default: return false;
    }
  }
};

WindowsSystemAccess g_windows_access;  // no state: constant-initialised

}  // namespace

SystemAccess& PlatformSystemAccess() { return g_windows_access; }

}  // namespace ferry::stub
