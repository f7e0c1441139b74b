// Deletions at the next restart go through the installer's own restart-time code, so
// that both programs write WININIT.INI and MoveFileExA entries the same way.
#include "common/state.h"
#include "engine/file_writer.h"
#include "uninstaller/removal_win.h"

namespace ferry::uninstaller {

bool DeleteAtRestart(const char* path, bool nt) {
  stub::g_startup.nt = nt;
  return stub::ReplaceAtRestart(nullptr, path);
}

}  // namespace ferry::uninstaller
