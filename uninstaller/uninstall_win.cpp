#include "uninstaller/uninstall_win.h"

#include <windows.h>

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

void RemoveFiles(Removal& removal, const Items<LoggedFile>& files) {
  for (uint32_t i = files.count; i-- > 0;) {
    const LoggedFile& file = files.at[i];
    char path[kPath];
    if (file.name.length == 0) {
      if (LoggedFolderPath(removal.install_folder, file.folder, path, sizeof path)) {
        AddFolder(removal, path);
        if (IsRelative(file.folder)) AddFoldersUpToInstallFolder(removal, path);
      }
    } else if (LoggedItemPath(removal.install_folder, file.folder, file.name, path, sizeof path)) {
      if (IsRelative(file.folder)) AddFoldersUpToInstallFolder(removal, path);
      RemoveLoggedFile(removal, path, file.flags);
    }
    Step(removal);
  }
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

UninstallOutcome RemoveInstallation(const UninstallLog& log, const char* origin,
                                    const char* parking, void (*step)(void*), void* context) {
  Removal removal;
  removal.nt = (GetVersion() & 0x80000000u) == 0;
  removal.step = step;
  removal.step_context = context;
  UninstallOutcome outcome;
  if (!InstallFolderOf(origin, removal.install_folder)) {
    outcome.failed = true;
    return outcome;
  }
  AddFolder(removal, removal.install_folder);
  RemoveShortcuts(removal, log.shortcuts);
  RemoveFiles(removal, log.files);
  RemoveFilesWithExtensions(removal, log.extensions);
  RemoveLoggedKeys(removal, log.keys);
  RemoveOrigin(removal, origin, parking);
  RemoveEmptyFolders(removal);
  FreeFolders(removal.folders);
  outcome.restart_needed = removal.restart_needed;
  outcome.failed = removal.failed;
  return outcome;
}

}  // namespace ferry::uninstaller
