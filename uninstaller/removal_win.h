// The removal of one installation: the state its steps share, and the steps, in the
// order uninstall_win.cpp runs them.
#pragma once
#include <windows.h>

#include <cstdint>

#include "common/replace_at_restart.h"
#include "common/text.h"
#include "uninstaller/log_reader.h"

namespace ferry::uninstaller {

using stub::kPath;

// Folders that may have become empty; each is removed, deepest first, only when it is.
struct FolderList {
  char (*at)[kPath] = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

struct Removal {
  char install_folder[kPath] = {};  // no trailing backslash
  bool nt = true;                   // MoveFileExA; else WININIT.INI
  bool restart_needed = false;      // something waits for the next restart
  bool failed = false;              // something could neither go nor be scheduled
  FolderList folders;
  void (*step)(void* context) = nullptr;  // after each item: progress, messages
  void* step_context = nullptr;
};

void Step(Removal& removal);

// Files: deletes `path` (read-only ones too); one in use is scheduled for the next
// restart. A missing file is no error.
void RemoveFileOrSchedule(Removal& removal, const char* path);
// A logged file with its uninstall flags goes in three steps, each taken for every file
// before the next: its SharedDLLs reference is released (true: the file goes; a shared
// file that other products still count, or that no count names, stays); a registered
// DLL unregisters itself while every DLL it imports is still in place; its font is
// removed from the system and the file is deleted. A file marked kFileStillInstalled
// only releases its reference.
bool ReleaseLoggedFile(Removal& removal, const char* path, uint8_t flags);
void UnregisterLoggedFile(const char* path, uint8_t flags);
void DeleteLoggedFile(Removal& removal, const char* path, uint8_t flags);
// Files of the install folder and of `folders` with the logged extensions.
void RemoveFilesWithExtensions(Removal& removal, const Items<Counted>& extensions);

// Folders.
void AddFolder(Removal& removal, const char* folder);
// The install folder and every folder between it and `path` (which lies below it).
void AddFoldersUpToInstallFolder(Removal& removal, const char* path);
void RemoveEmptyFolders(Removal& removal);
void FreeFolders(FolderList& folders);
// A program-group shortcut and then its group's folders, as far as they are empty and
// are not one of the shell's own folders (the Start menu, Programs, Startup).
void RemoveGroupShortcut(Removal& removal, const LoggedShortcut& shortcut);

// Registry keys with their subkeys; the "Uninstall" entries last.
void RemoveLoggedKeys(Removal& removal, const Items<LoggedKey>& keys);
// Registry values (an update's removal of the previous version alone).
void RemoveLoggedValues(Removal& removal, const Items<LoggedValue>& values);

// At the next restart: MoveFileExA on NT, WININIT.INI on Windows 95, 98 and Me, written
// as the installer writes them. A folder goes only if it is empty by then.
// Returns: true when it was scheduled.
inline bool DeleteAtRestart(const char* path, bool nt) {
  return stub::ReplaceAtRestart(nullptr, path, nt);
}

}  // namespace ferry::uninstaller
