// An update's removal of the previous version: the previous version's log, cut down to
// what the new version's log does not list, is then removed as a whole installation is.
// Portable.
#pragma once
#include "uninstaller/log_reader.h"

namespace ferry::uninstaller {

// Leaves in `previous` only the items the new version no longer installs. Paths are
// compared in full and ignoring case, the previous log's "." being `previous_folder` and
// the current log's `current_folder` (neither with a trailing backslash):
// - files, desktop shortcuts and folder entries that `current` lists too are dropped,
//   except shared files, which keep their entry marked kFileStillInstalled: the previous
//   version's reference is released, the file stays;
// - group shortcuts that `current` lists too are dropped;
// - registry keys that `current` lists, or that hold a key or value `current` lists,
//   are dropped; registry values that `current` lists are dropped;
// - extensions are dropped whole: files the product makes at run time are the new
//   version's too.
// Returns: false when the lists cannot be compared (out of memory): nothing may then be
// removed.
bool LeaveOnlyStaleItems(UninstallLog* previous, const char* previous_folder,
                         const UninstallLog& current, const char* current_folder);

}  // namespace ferry::uninstaller
