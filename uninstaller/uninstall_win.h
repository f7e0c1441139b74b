// One removal, start to end, from a log that has been read.
#pragma once
#include "uninstaller/log_reader.h"

namespace ferry::uninstaller {

struct UninstallOutcome {
  bool restart_needed = false;
  bool failed = false;
};

// Which installation a removal takes away.
struct RemovalTarget {
  // The uninstaller whose log it is: its folder is the install folder (the log's ".").
  const char* origin = nullptr;
  // Where the origin moves when it is in use (a path beside this copy), or null.
  const char* parking = nullptr;
  // An update's removal of the previous version: its logged registry values go too, and
  // the origin (the previous uninstaller) is deleted unless it is this program's file,
  // never moved or scheduled for the restart.
  bool previous_version = false;
  bool origin_is_own_file = false;
};

// Removes what `log` lists, in the reverse order of the installation: group shortcuts
// and their empty groups; files, each with its shared count, registration and font;
// files with the logged extensions; registry values (previous_version only); registry
// keys, the "Uninstall" entries last; the origin; and the folders that are left empty,
// up to and including the install folder.
// `step` is called after each item (progress, window messages).
UninstallOutcome RemoveInstallation(const UninstallLog& log, const RemovalTarget& target,
                                    void (*step)(void*), void* context);

// The number of items RemoveInstallation steps through.
uint32_t CountSteps(const UninstallLog& log);

}  // namespace ferry::uninstaller
