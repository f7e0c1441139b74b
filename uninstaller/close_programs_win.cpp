#include "uninstaller/close_programs_win.h"

#include <windows.h>

#include "common/running_programs_win.h"
#include "common/text.h"
#include "uninstaller/paths.h"

namespace ferry::uninstaller {

using stub::kPath;

namespace {

// How long the programs may take to close: the installer's default (the uninstall log
// does not carry the Product record's).
constexpr uint32_t kCloseTimeoutMs = 10000;

}  // namespace

void CloseRunningPrograms(const UninstallLog& log, const char* origin, bool force) {
  char folder[kPath], path[kPath];
  stub::CopyText(folder, kPath, origin);
  if (!ToParentFolder(folder)) return;
  stub::BeginProgramSearch();
  for (uint32_t i = 0; i < log.files.count; ++i) {
    const LoggedFile& file = log.files.at[i];
    if (file.name.length != 0 && LoggedItemPath(folder, file.folder, file.name, path, kPath) &&
        GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
      stub::AddFileToProgramSearch(path);
    }
  }
  stub::AddTrailingBackslash(folder, kPath);
  if (stub::FindProgramsHoldingFiles(folder) != 0) stub::CloseFoundPrograms(kCloseTimeoutMs, force);
  stub::ForgetFoundPrograms();
}

}  // namespace ferry::uninstaller
