// Removing folders: only empty ones (RemoveDirectoryA refuses any other), deepest first,
// never above the install folder, and never one of the shell's own folders.
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>

#include "common/run_log.h"
#include "common/text.h"
#include "uninstaller/paths.h"
#include "uninstaller/removal_win.h"

namespace ferry::uninstaller {

namespace {

bool Contains(const FolderList& folders, const char* folder) {
  for (uint32_t i = 0; i < folders.count; ++i)
    if (stub::EqualsIgnoringCase(folders.at[i], folder)) return true;
  return false;
}

// The Start menu, its Programs and Startup folders and the desktop, for the user and
// for all users: a group's folders are removed up to these, never these.
bool IsShellFolder(const char* folder) {
  static const int kFolders[] = {CSIDL_STARTMENU,        CSIDL_PROGRAMS,
                                 CSIDL_STARTUP,          CSIDL_DESKTOPDIRECTORY,
                                 CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS,
                                 CSIDL_COMMON_STARTUP,   CSIDL_COMMON_DESKTOPDIRECTORY};
  for (int id : kFolders) {
    char path[MAX_PATH];
    if (SHGetSpecialFolderPathA(nullptr, path, id, FALSE) && stub::EqualsIgnoringCase(path, folder))
      return true;
  }
  return false;
}

size_t Depth(const char* path) {
  size_t n = 0;
  for (; *path; ++path) n += *path == '\\';
  return n;
}

}  // namespace

void AddFolder(Removal& removal, const char* folder) {
  FolderList& folders = removal.folders;
  if (Contains(folders, folder)) return;
  if (folders.count == folders.capacity) {
    uint32_t grown = folders.capacity ? folders.capacity * 2 : 16;
    void* more = std::realloc(folders.at, size_t(grown) * kPath);
    if (!more) {
      removal.failed = true;  // the folder stays: never worse than not removing it
      return;
    }
    folders.at = static_cast<char(*)[kPath]>(more);
    folders.capacity = grown;
  }
  stub::CopyText(folders.at[folders.count++], kPath, folder);
}

void AddFoldersUpToInstallFolder(Removal& removal, const char* path) {
  char folder[kPath];
  stub::CopyText(folder, kPath, path);
  while (ToParentFolder(folder) && IsWithinFolder(folder, removal.install_folder))
    AddFolder(removal, folder);
}

void RemoveEmptyFolders(Removal& removal) {
  FolderList& folders = removal.folders;
  // Deepest first, so that a parent is tried once its subfolders are gone.
  std::qsort(folders.at, folders.count, kPath, [](const void* a, const void* b) {
    size_t da = Depth(static_cast<const char*>(a)), db = Depth(static_cast<const char*>(b));
    return da == db ? 0 : (da > db ? -1 : 1);
  });
  for (uint32_t i = 0; i < folders.count; ++i) {
    const char* folder = folders.at[i];
    if (RemoveDirectoryA(folder)) stub::LogLine("folder removed", folder);
    if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES) continue;
    // Still holds files that go at the restart: it goes after them, if empty by then.
    if (removal.restart_needed) DeleteAtRestart(folder, removal.nt);
  }
}

void FreeFolders(FolderList& folders) {
  std::free(folders.at);
  folders = {};
}

void RemoveGroupShortcut(Removal& removal, const LoggedShortcut& shortcut) {
  char path[kPath];
  Counted folder = shortcut.folder;
  if (!LoggedItemPath(removal.install_folder, folder, shortcut.name, path, sizeof path)) return;
  RemoveFileOrSchedule(removal, path);
  // The shortcut's folder and the group folders above it: depth + 1 of them at most.
  ToParentFolder(path);
  for (int level = 0; level <= shortcut.depth; ++level) {
    if (IsShellFolder(path) || !RemoveDirectoryA(path)) return;
    if (!ToParentFolder(path)) return;
  }
}

}  // namespace ferry::uninstaller
