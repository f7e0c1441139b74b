// One removal, start to end, from a log that has been read.
#pragma once
#include "uninstaller/log_reader.h"

namespace ferry::uninstaller {

struct UninstallOutcome {
  bool restart_needed = false;
  bool failed = false;
};

// Removes what `log` lists, in the reverse order of the installation: group shortcuts
// and their empty groups; files, each with its shared count, registration and font;
// files with the logged extensions; registry keys, the "Uninstall" entries last; the
// uninstaller that was started (`origin`; when it is in use, it moves to `parking`, a
// path beside this copy, if given); and the folders that are left empty, up to and
// including the install folder (the origin's folder).
// `step` is called after each item (progress, window messages).
UninstallOutcome RemoveInstallation(const UninstallLog& log, const char* origin,
                                    const char* parking, void (*step)(void*), void* context);

// The number of items RemoveInstallation steps through.
uint32_t CountSteps(const UninstallLog& log);

}  // namespace ferry::uninstaller
