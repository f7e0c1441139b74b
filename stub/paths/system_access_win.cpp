// Folder, registry and INI services for folder resolution, from the Win32 API.
#include <windows.h>
#include <shlobj.h>
#include <winver.h>

#include "common/handles_win.h"
#include "common/registry_win.h"
#include "common/state.h"
#include "common/system_library_win.h"
#include "common/test_seams_win.h"
#include "common/text.h"
#include "common/version_api_win.h"
#include "format/file_table.h"
#include "paths/system_access.h"

namespace ferry::stub {
namespace {

// Where a shared file goes: VerFindFile's answer (where the file is now, else the
// system folder), as 32-bit programs see it; a 64-bit product's into the 64-bit system
// folder.
bool SharedFileFolder(const char* base_name, const char* install_folder, char* out,
                      size_t capacity) {
  if (g_startup.view64) return SystemFolderOfView(true, out, capacity);
  char windows[kPath] = {}, application[kPath] = {}, current[kPath] = {},
       destination[kPath] = {};
  GetWindowsDirectoryA(windows, kPath);
  // The application folder is passed without its trailing backslash, from a copy, so the caller's
  // text stays as it is.
  CopyText(application, kPath, install_folder);
  StripTrailingBackslash(application);
  // In and out values: each holds the buffer size going in and is rewritten by the call.
  UINT current_size = kPath, destination_size = kPath;
  VersionFindFile(VFFF_ISSHAREDFILE, base_name, windows, application, current, &current_size,
                  destination, &destination_size);
  destination[kPath - 1] = '\0';
  // No recommendation came back, so the 32-bit view's system folder is used.
  if (destination[0] == '\0') return SystemFolderOfView(false, out, capacity);
  CopyText(out, capacity, destination);
  return true;
}

// Runs a Win32 call that fills a path buffer and returns its length. Such calls return 0 on
// failure and the needed size when the buffer is too small, so with a 260-byte kPath a result of
// up to 259 characters is accepted.
template <typename Reader>
bool PlainFolder(char* out, size_t capacity, Reader reader) {
  char path[kPath + 1] = {};
  DWORD length = reader(path, kPath);
  if (length == 0 || length >= kPath) return false;
  CopyText(out, capacity, path);
  return true;
}

// Has no fields: MakeCurrentFolder and IsCurrentFolder share the process's current directory
// instead, so a directory change elsewhere in the process affects them.
class WindowsSystemAccess final : public SystemAccess {
 public:
  // Doubles as the test for an existing folder, since a file or a missing path cannot be made
  // current. A relative path is taken from the current directory.
  bool MakeCurrentFolder(const char* path) override { return SetCurrentDirectoryA(path) != 0; }
  bool CreateFolder(const char* path) override {
    // Also false when the folder already exists, which is why MakeLevel tries to enter a folder
    // before creating it.
    return !AccessDeniedForTest("folder") && CreateDirectoryA(path, nullptr) != 0;
  }

  bool IsCurrentFolder(const char* folder) override {
    char current[kPath], wanted[kPath];
    DWORD length = GetCurrentDirectoryA(kPath, current);
    // False only makes the caller walk the folder chain again, so it is the harmless answer when
    // the directory cannot be read.
    if (length == 0 || length >= kPath) return false;
    CopyText(wanted, kPath, folder);
    // Both sides lose their backslash, so "C:\Apps\" matches "c:\apps". The comparison is of text:
    // a short name and its long form count as different.
    StripTrailingBackslash(current);
    StripTrailingBackslash(wanted);
    return lstrcmpiA(current, wanted) == 0;
  }

  bool FindName(const char* path, char* out, size_t capacity) override {
    WIN32_FIND_DATAA data;
    UniqueFind find(FindFirstFileA(path, &data));
    if (!find) return false;
    // cFileName is the last component alone, without its folder: "C:\PROGRA~1" may give "Program
    // Files". A wildcard would report the first match, so AppendFoundComponent refuses those
    // beforehand.
    CopyText(out, capacity, data.cFileName);
    return true;
  }

  void ReadRegistryText(uint32_t root_code, const char* key_path, const char* value, char* out,
                        size_t capacity) override {
    // Emptied first, so a missing key, a missing value and one that is too long all read as no
    // text.
    out[0] = '\0';
    UniqueKey key;
    if (OpenKeyOfCode(root_code, key_path, KEY_READ, false, key.put()) != ERROR_SUCCESS) {
      return;
    }
    // Registry text may be stored without a terminator. One byte more than the size offered stays
    // zero, so even a value filling all kPath bytes ends properly.
    char text[kPath + 1] = {};
    DWORD size = kPath;
    if (RegQueryValueExA(key.get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                         &size) == ERROR_SUCCESS) {
      CopyText(out, capacity, text);
    }
  }

  void ReadIniText(const char* file, const char* section, const char* key, char* out,
                   size_t capacity) override {
    out[0] = '\0';
    char text[kPath] = {};
    GetPrivateProfileStringA(section, key, "", text, kPath, file);
    CopyText(out, capacity, text);
  }

  bool DestinationFolder(uint32_t code, const char* base_name, const char* install_folder,
                         char* out, size_t capacity) override {
    namespace ft = format::file_table;
    // Only the shared-file case uses `base_name` and `install_folder`. On false, FolderOfCode
    // keeps the install folder.
    switch (code) {
      case ft::kDestWindows:
        return PlainFolder(out, capacity, [](char* b, DWORD n) -> DWORD { return GetWindowsDirectoryA(b, n); });
      case ft::kDestSharedFiles: return SharedFileFolder(base_name, install_folder, out, capacity);
      case ft::kDestFonts:
        // The user's own fonts (Windows 10 1809 and later load them) in a per-user run.
        if (g_startup.per_user) return UserLocalFolder("Microsoft\\Windows\\Fonts", out, capacity);
        return SpecialFolderPath(CSIDL_FONTS, out, capacity);
      case ft::kDestDesktop: return SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, out, capacity);
      case ft::kDestCommonDesktop:
        // In a per-user run the common desktop becomes the user's own, so both desktop codes give
        // the same folder.
        return SpecialFolderPath(g_startup.per_user ? CSIDL_DESKTOPDIRECTORY : CSIDL_COMMON_DESKTOPDIRECTORY,
                             out, capacity);
      case ft::kDestTemporary:
        // GetTempPathA takes the size first, hence the swapped arguments. Its path ends with a
        // backslash and the Windows folder's normally does not, so callers must accept both forms.
        return PlainFolder(out, capacity, [](char* b, DWORD n) -> DWORD { return GetTempPathA(n, b); });
      default: return false;
    }
  }
};

WindowsSystemAccess g_windows_access;  // no state: constant-initialised

}  // namespace

SystemAccess& PlatformSystemAccess() { return g_windows_access; }

bool SystemFolderOfView(bool view64, char* out, size_t capacity) {
  if (view64) return NativeSystemFolder(out, capacity);
  return PlainFolder(out, capacity, [](char* b, DWORD n) -> DWORD { return GetSystemDirectoryA(b, n); });
}

bool SpecialFolderPath(int csidl, char* out, size_t capacity) {
  LPITEMIDLIST list = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &list) != S_OK || list == nullptr) return false;
  // The shell allocates the list and the caller must free it; the owner does so on both returns
  // below.
  UniqueCoMemory owned(list);
  // SHGetPathFromIDListA is given no buffer size and may write MAX_PATH (260) characters, so kPath
  // must not become smaller.
  char path[kPath] = {};
  if (!SHGetPathFromIDListA(list, path) || path[0] == '\0') return false;
  CopyText(out, capacity, path);
  return true;
}

// Only builds the path: the part named by `below` is neither created nor checked for existence.
bool UserLocalFolder(const char* below, char* out, size_t capacity) {
  char folder[kPath];
  if (!SpecialFolderPath(CSIDL_LOCAL_APPDATA, folder, kPath)) return false;
  AddTrailingBackslash(folder, kPath);
  const char* parts[] = {folder, below};
  return JoinText(out, capacity, parts, 2);
}

}  // namespace ferry::stub
