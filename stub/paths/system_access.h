// The few Windows services that folder resolution needs (current directory, folder
// creation, directory listing, registry and INI reads, well-known folders), behind one
// interface so the resolution logic is portable and its tests can supply a fake.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::stub {

class SystemAccess {
 public:
  virtual ~SystemAccess() = default;
  // SetCurrentDirectoryA: true when `path` is a folder that could be made current.
  virtual bool MakeCurrentFolder(const char* path) = 0;
  // CreateDirectoryA.
  virtual bool CreateFolder(const char* path) = 0;
  // True when `folder` (with or without its trailing backslash) is already the current
  // directory, compared without regard to case.
  virtual bool IsCurrentFolder(const char* folder) = 0;
  // FindFirstFileA: the name the file system reports for the last component of `path`.
  virtual bool FindName(const char* path, char* out, size_t capacity) = 0;
  // RegOpenKeyExA(KEY_READ) under the root of `root_code` (0 HKEY_CLASSES_ROOT,
  // 1 HKEY_CURRENT_USER, 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS, other HKEY_CURRENT_USER)
  // and RegQueryValueExA. `out` is always NUL-terminated; empty when nothing was read.
  virtual void ReadRegistryText(uint32_t root_code, const char* key, const char* value,
                                char* out, size_t capacity) = 0;
  // GetPrivateProfileStringA with an empty default.
  virtual void ReadIniText(const char* file, const char* section, const char* key,
                           char* out, size_t capacity) = 0;
  // The folder of destination codes 1, 2, 3, 5, 6 and 7 for a file named `base_name`
  // (code 2 asks VerFindFileA with `install_folder` as the application folder).
  // False when the folder cannot be found.
  virtual bool DestinationFolder(uint32_t code, const char* base_name,
                                 const char* install_folder, char* out, size_t capacity) = 0;
};

// Returns: the access used by the resolution code: the one a test set, else the
// platform's.
SystemAccess& ActiveSystemAccess();
void SetSystemAccess(SystemAccess* access);  // null restores the platform's

// Defined by system_access_win.cpp and, natively, by the unit tests.
SystemAccess& PlatformSystemAccess();

// The path of the shell folder `csidl` (a CSIDL_ value). Defined by the platform layer.
// Returns: false when Windows has no such folder.
bool SpecialFolderPath(int csidl, char* out, size_t capacity);

// A folder below the user's local application data ("...\AppData\Local"), e.g.
// "Programs", where a per-user installation puts programs. Defined by the platform layer.
// Returns: false when Windows has no such folder for the user.
bool UserLocalFolder(const char* below, char* out, size_t capacity);

// Windows' system folder as a program of the product's kind sees it: with `view64`, the
// 64-bit one (NativeSystemFolder), else GetSystemDirectory's. Defined by the platform
// layer. Returns: false when Windows does not say.
bool SystemFolderOfView(bool view64, char* out, size_t capacity);

}  // namespace ferry::stub
