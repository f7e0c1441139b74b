// The variable values as Windows reports them.
#include <windows.h>

#include "common/handles_win.h"
#include "common/state.h"
#include "package/package_state.h"
#include "paths/system_access.h"
#include "paths/variables.h"

namespace ferry::stub {
namespace {

// Reads a folder into a kPath buffer first, so a short `capacity` only cuts it.
template <typename Reader>
bool ReadFolder(char* out, size_t capacity, Reader reader) {
  char value[kPath] = {};
  UINT length = reader(value, kPath);
  if (length == 0 || length >= kPath) value[0] = '\0';
  CopyText(out, capacity, value);
  return value[0] != '\0';
}

// A value of HKLM "Software\Microsoft\Windows\CurrentVersion" in the 64-bit view of the
// registry (where "ProgramFilesDir" is the 64-bit folder, as "ProgramW6432Dir" is from
// Windows 7 on; XP x64 has only the former) or in this program's own view (the 32-bit
// one; Windows 2000 refuses the view bits); false when the key or the value cannot be read.
bool ReadCurrentVersionValue(const char* name, bool view64, char* out, size_t capacity) {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | (view64 ? KEY_WOW64_64KEY : 0), key.put()) != ERROR_SUCCESS) {
    return false;
  }
  char value[kPath + 1] = {};
  DWORD size = kPath;
  if (RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  CopyText(out, capacity, value);
  return true;
}

class WindowsVariableProvider final : public VariableProvider {
 public:
  bool WindowsFolder(char* out, size_t capacity) override {
    return ReadFolder(out, capacity, [](char* b, UINT n) { return GetWindowsDirectoryA(b, n); });
  }
  bool SystemFolder(char* out, size_t capacity, bool view64) override {
    if (!SystemFolderOfView(view64, out, capacity)) out[0] = '\0';
    return true;
  }
  bool ProgramFilesFolder(char* out, size_t capacity, bool view64) override {
    if (g_startup.per_user) return UserProgramsFolder(out, capacity);
    return ReadCurrentVersionValue("ProgramFilesDir", view64, out, capacity);
  }
  bool CommonFilesFolder(char* out, size_t capacity, bool view64) override {
    if (g_startup.per_user) return UserLocalFolder("Programs\\Common", out, capacity);
    return ReadCurrentVersionValue("CommonFilesDir", view64, out, capacity);
  }
  // Windows' own default for the user's programs folder (FOLDERID_UserProgramFiles).
  bool UserProgramsFolder(char* out, size_t capacity) override {
    return UserLocalFolder("Programs", out, capacity);
  }
  bool InstallFolder(char* out, size_t capacity) override {
    CopyText(out, capacity, g_current.install_folder);
    return true;
  }
  bool SourcePath(char* out, size_t capacity) override {
    CopyText(out, capacity, g_startup.switches.source_path);
    return true;
  }
  uint32_t LocalDate() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return uint32_t(now.wYear) * 10000 + uint32_t(now.wMonth) * 100 + now.wDay;
  }
};

WindowsVariableProvider g_windows_variables;  // no state: constant-initialised

}  // namespace

VariableProvider& PlatformVariableProvider() { return g_windows_variables; }

}  // namespace ferry::stub
