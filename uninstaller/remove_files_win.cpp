// Removing logged files: the SharedDLLs count decides whether a shared file goes, a
// registered DLL unregisters itself before its file goes, a font leaves the system's
// font table, and a file in use is scheduled for the next restart.
#include <windows.h>

#include <cstring>

#include "common/handles_win.h"
#include "common/registry_win.h"
#include "common/run_log.h"
#include "common/self_registration_win.h"
#include "common/text.h"
#include "format/uninstall_log.h"
#include "uninstaller/paths.h"
#include "uninstaller/removal_win.h"

namespace ferry::uninstaller {

namespace ul = format::uninstall_log;
using stub::UniqueFind;
using stub::UniqueKey;

namespace {

constexpr char kSharedDlls[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr char kFontsNt[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr char kFonts9x[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";

enum class SharedCount { kLastUser, kStillUsed, kNotCounted };

// Takes this product's reference off the file's SharedDLLs count. A file that no count
// names, or one the table cannot be opened for, stays: other products may use it.
SharedCount ReleaseSharedFile(const char* file) {
  char path[kPath];  // the value is named as 64-bit programs name the file
  stub::CopyText(path, kPath, file);
  stub::UseNativeSystemFolderName(path);
  UniqueKey key;
  if (stub::OpenKeyOfCode(stub::ProductMachineRoot(), kSharedDlls, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          false, key.put()) != ERROR_SUCCESS) {
    return SharedCount::kNotCounted;
  }
  DWORD type = 0, count = 0, size = sizeof count;
  if (RegQueryValueExA(key.get(), path, nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) !=
          ERROR_SUCCESS ||
      size != sizeof count || (type != REG_DWORD && type != REG_BINARY) || count == 0) {
    return SharedCount::kNotCounted;
  }
  if (count == 1) {
    RegDeleteValueA(key.get(), path);
    return SharedCount::kLastUser;
  }
  --count;
  RegSetValueExA(key.get(), path, 0, type, reinterpret_cast<const BYTE*>(&count), sizeof count);
  return SharedCount::kStillUsed;
}

// Registry files and type libraries have no entry point to call.
void Unregister(const char* path) {
  if (stub::EndsWithIgnoringCase(path, ".reg") || stub::EndsWithIgnoringCase(path, ".tlb")) return;
  stub::CallSelfRegistration(path, false);
}

// Deletes the font table values that name this file, by its name or its full path.
void RemoveFontValues(const char* fonts_key, const char* path) {
  UniqueKey key;
  if (stub::OpenKeyOfCode(stub::kMachineRoot, fonts_key, KEY_QUERY_VALUE | KEY_SET_VALUE, false,
                          key.put()) != ERROR_SUCCESS) {
    return;
  }
  const char* name = stub::BaseName(path);
  for (DWORD index = 0;;) {
    char value[512], data[kPath];
    DWORD value_size = sizeof value, data_size = sizeof data - 1, type = 0;
    LONG status = RegEnumValueA(key.get(), index, value, &value_size, nullptr, &type,
                                reinterpret_cast<BYTE*>(data), &data_size);
    if (status == ERROR_NO_MORE_ITEMS) return;
    ++index;
    if (status != ERROR_SUCCESS || type != REG_SZ) continue;
    data[data_size] = 0;
    if (stub::EqualsIgnoringCase(data, name) || stub::EqualsIgnoringCase(data, path)) {
      if (RegDeleteValueA(key.get(), value) == ERROR_SUCCESS) --index;
    }
  }
}

void RemoveFont(const char* path, bool nt) {
  RemoveFontResourceA(path);
  RemoveFontValues(nt ? kFontsNt : kFonts9x, path);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
}

}  // namespace

void RemoveFileOrSchedule(Removal& removal, const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN))
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    return stub::LogLine("removed", path);
  }
  if (DeleteAtRestart(path, removal.nt)) {
    removal.restart_needed = true;
    return stub::LogLine("removed at the restart", path);
  }
  removal.failed = true;
  stub::LogLine("not removed", path);
}

bool ReleaseLoggedFile(Removal& removal, const char* path, uint8_t flags) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    AddFolder(removal, path);  // a folder entry: removed with the folders, when empty
    return false;
  }
  if ((flags & ul::kFileShared) && ReleaseSharedFile(path) != SharedCount::kLastUser) {
    stub::LogLine("kept, other programs share it", path);
    return false;
  }
  if (flags & kFileStillInstalled) {
    stub::LogLine("kept, the new version uses it", path);
    return false;
  }
  return attributes != INVALID_FILE_ATTRIBUTES;
}

void UnregisterLoggedFile(const char* path, uint8_t flags) {
  if (flags & ul::kFileSelfRegistered) Unregister(path);
}

void DeleteLoggedFile(Removal& removal, const char* path, uint8_t flags) {
  if (flags & ul::kFileFont) RemoveFont(path, removal.nt);
  RemoveFileOrSchedule(removal, path);
}

void RemoveFilesWithExtensions(Removal& removal, const Items<Counted>& extensions) {
  // Only folders of this installation: the install folder and its logged subfolders.
  uint32_t folders = removal.folders.count;
  for (uint32_t f = 0; f < folders; ++f) {
    const char* folder = removal.folders.at[f];
    if (!IsWithinFolder(folder, removal.install_folder)) continue;
    for (uint32_t e = 0; e < extensions.count; ++e) {
      char pattern[kPath], extension[40];
      stub::CopyText(extension, extensions.at[e].length + 1u, extensions.at[e].text);
      const char* parts[] = {folder, "\\*.", extension};
      if (!stub::JoinText(pattern, sizeof pattern, parts, 3)) continue;
      WIN32_FIND_DATAA found;
      UniqueFind find(FindFirstFileA(pattern, &found));
      if (!find) continue;
      do {
        // FindFirstFileA also matches "x.gidx" through its short name "X~1.GID".
        char path[kPath];
        const char* file_parts[] = {folder, "\\", found.cFileName};
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !stub::EndsWithIgnoringCase(found.cFileName, pattern + std::strlen(folder) + 2) ||
            !stub::JoinText(path, sizeof path, file_parts, 3)) {
          continue;
        }
        RemoveFileOrSchedule(removal, path);
      } while (FindNextFileA(find.get(), &found));
    }
  }
}

}  // namespace ferry::uninstaller
