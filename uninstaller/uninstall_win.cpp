#include "uninstaller/uninstall_win.h"

#include <windows.h>

#include <cstdlib>

#include "common/run_log.h"
#include "common/state.h"
#include "common/text.h"
#include "uninstaller/paths.h"
#include "uninstaller/removal_win.h"

namespace ferry::uninstaller {

namespace {

bool IsRelative(const Counted& folder) { return folder.length > 0 && folder.text[0] == '.'; }

void RemoveShortcuts(Removal& removal, const Items<LoggedShortcut>& shortcuts) {
  for (uint32_t i = shortcuts.count; i-- > 0;) {
    RemoveGroupShortcut(removal, shortcuts.at[i]);
    Step(removal);
  }
}

// The full path of a logged file; false for a folder entry and for a path that does
// not fit.
bool ItemPath(const Removal& removal, const LoggedFile& file, char* path) {
  return file.name.length != 0 &&
         LoggedItemPath(removal.install_folder, file.folder, file.name, path, kPath);
}

// The folders an item leaves behind: a folder entry's own, and the folders between an
// item below the install folder and the install folder.
void NoteFolders(Removal& removal, const LoggedFile& file) {
  char path[kPath];
  if (file.name.length == 0) {
    if (!LoggedFolderPath(removal.install_folder, file.folder, path, kPath)) return;
    AddFolder(removal, path);
  } else if (!ItemPath(removal, file, path)) {
    return;
  }
  if (IsRelative(file.folder)) AddFoldersUpToInstallFolder(removal, path);
}

void RemoveFiles(Removal& removal, const Items<LoggedFile>& files) {
  if (files.count == 0) return;
  auto* going = static_cast<bool*>(std::calloc(files.count, sizeof(bool)));
  if (!going) {
    removal.failed = true;
    return;
  }
  char path[kPath];
  for (uint32_t i = files.count; i-- > 0;) {
    NoteFolders(removal, files.at[i]);
    going[i] = ItemPath(removal, files.at[i], path) &&
               ReleaseLoggedFile(removal, path, files.at[i].flags);
  }
  for (uint32_t i = files.count; i-- > 0;)
    if (going[i] && ItemPath(removal, files.at[i], path)) UnregisterLoggedFile(path, files.at[i].flags);
  for (uint32_t i = files.count; i-- > 0;) {
    if (going[i] && ItemPath(removal, files.at[i], path))
      DeleteLoggedFile(removal, path, files.at[i].flags);
    Step(removal);
  }
  std::free(going);
}

// The started program's file is in use while it waits for this copy: a running
// program's file cannot be deleted, but it can be renamed, so it leaves the install
// folder for `parking`, where the started program removes it at the next restart.
void RemoveOrigin(Removal& removal, const char* origin, const char* parking) {
  if (GetFileAttributesA(origin) == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesA(origin, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(origin)) return;
  if (parking && MoveFileExA(origin, parking, MOVEFILE_REPLACE_EXISTING)) return;
  if (!DeleteAtRestart(origin, removal.nt)) removal.failed = true;
  removal.restart_needed = true;
}

// The previous uninstaller is no running program: it goes now, or stays.
void RemovePreviousUninstaller(const RemovalTarget& target) {
  if (target.origin_is_own_file) return;
  SetFileAttributesA(target.origin, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(target.origin)) stub::LogLine("removed", target.origin);
}

bool InstallFolderOf(const char* origin, char* out) {
  stub::CopyText(out, kPath, origin);
  return ToParentFolder(out);
}

}  // namespace

void Step(Removal& removal) {
  if (removal.step) removal.step(removal.step_context);
}

uint32_t CountSteps(const UninstallLog& log) {
  return log.shortcuts.count + log.files.count + log.keys.count;
}

UninstallOutcome RemoveInstallation(const UninstallLog& log, const RemovalTarget& target,
                                    void (*step)(void*), void* context) {
  Removal removal;
  removal.nt = (GetVersion() & 0x80000000u) == 0;
  // The registry roots and fonts of a per-user installation are the user's (RootKeyOfCode);
  // a 64-bit product's SharedDLLs counts are in the 64-bit view (ProductMachineRoot).
  stub::g_startup.per_user = log.per_user;
  stub::g_startup.view64 = log.view64;
  removal.step = step;
  removal.step_context = context;
  UninstallOutcome outcome;
  if (!InstallFolderOf(target.origin, removal.install_folder)) {
    outcome.failed = true;
    return outcome;
  }
  AddFolder(removal, removal.install_folder);
  RemoveShortcuts(removal, log.shortcuts);
  RemoveFiles(removal, log.files);
  RemoveFilesWithExtensions(removal, log.extensions);
  if (target.previous_version) RemoveLoggedValues(removal, log.values);
  RemoveLoggedKeys(removal, log.keys);
  if (target.previous_version) RemovePreviousUninstaller(target);
  else RemoveOrigin(removal, target.origin, target.parking);
  RemoveEmptyFolders(removal);
  FreeFolders(removal.folders);
  outcome.restart_needed = removal.restart_needed;
  outcome.failed = removal.failed;
  return outcome;
}

}  // namespace ferry::uninstaller
