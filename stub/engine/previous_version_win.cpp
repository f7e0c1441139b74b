/*
 * Carries an update through three steps that share g_update. PrepareUpdate sets `active`,
 * KeepPreviousLog fills `previous_log`, and FinishUpdate uses both and clears them. The copy has
 * to be taken while U still holds the previous log, since both the removal and the restore work
 * from it. An active update with an empty `previous_log` is a valid state: it finishes without
 * doing either.
 */
#include "engine/previous_version.h"

#include <windows.h>

#include "common/file_win.h"
#include "common/process_win.h"
#include "common/run_log.h"
#include "common/text.h"
#include "system/installed_product.h"
#include "system/restart.h"

namespace ferry::stub {

namespace {

// The uninstaller's exit code when files wait for the next restart.
constexpr unsigned long kUninstallRestartNeeded = 3010;

struct UpdateRun {
  bool active = false;
  char previous_log[kPath] = {};  // the private copy of U; empty when there is none
};

UpdateRun g_update;

void DeletePreviousLog() {
  if (g_update.previous_log[0]) DeleteFileA(g_update.previous_log);
  g_update.previous_log[0] = 0;
}

// "/X --remove-previous="P" --previous-uninstaller="U"".
bool RemovalArguments(char* out, size_t capacity) {
  // The quotes keep a path with spaces together as one argument.
  const char* parts[] = {"/X --remove-previous=\"", g_update.previous_log,
                         "\" --previous-uninstaller=\"", g_installed.uninstaller, "\""};
  return JoinText(out, capacity, parts, 5);
}

void RemovePreviousVersion(const char* uninstaller) {
  char arguments[2 * kPath + 64];
  unsigned long exit_code = 0;
  if (!RemovalArguments(arguments, sizeof arguments) ||
      !RunAndWait(uninstaller, arguments, &exit_code)) {
    return LogLine("the previous version's leftovers stay: the uninstaller did not start",
                   uninstaller);
  }
  LogNumber("previous version removed, exit code", long(exit_code));
  // Only ever raises the request, so a restart already asked for elsewhere survives an exit code
  // of 0.
  if (exit_code == kUninstallRestartNeeded) g_restart.needed = true;
}

void RestorePreviousLog() {
  // FALSE lets the copy overwrite a file that already stands at U.
  bool restored = CopyFileA(g_update.previous_log, g_installed.uninstaller, FALSE);
  LogLine(restored ? "previous uninstaller restored" : "previous uninstaller not restored",
          g_installed.uninstaller);
}

}  // namespace

void PrepareUpdate() {
  DeletePreviousLog();  // an earlier preparation's
  g_update.active = g_installed.found && g_installed.uninstaller[0] &&
                    OpensForReading(g_installed.uninstaller);
}

bool IsUpdating() { return g_update.active; }

void KeepPreviousLog() {
  if (!g_update.active) return;
  char copy[kPath];
  if (NumberedTempName(copy, "previous", 0, ".tmp") &&
      CopyFileA(g_installed.uninstaller, copy, FALSE)) {
    // Recorded only after the copy succeeded: a non-empty name therefore tells FinishUpdate that
    // there is a log to work from.
    CopyText(g_update.previous_log, kPath, copy);
    return LogLine("update: previous log kept", g_installed.uninstaller);
  }
  LogLine("update: the previous log cannot be kept; what the new version drops stays",
          g_installed.uninstaller);
}

void FinishUpdate(bool installed, const char* uninstaller) {
  if (!g_update.active) return;
  // Cleared first, so a second call returns at once and IsUpdating is already false while the
  // uninstaller runs.
  g_update.active = false;
  if (!g_update.previous_log[0]) return;
  if (!installed) {
    RestorePreviousLog();
  } else if (uninstaller[0]) {
    RemovePreviousVersion(uninstaller);
  }
  DeletePreviousLog();
}

}  // namespace ferry::stub
