// Shortcuts of FileTable entries: desktop shortcuts during the install loop, program
// group shortcuts when the installation finishes.
#pragma once

#include "format/file_table.h"

namespace ferry::stub {

// The desktop shortcut of `entry` (item 5), once the entry has been handled; nothing
// when item 5 is empty.
void CreateDesktopShortcut(const format::file_table::FileEntry& entry);

// Every program-group shortcut of the current Variant; with an open uninstaller file
// (`log`, a HANDLE positioned at its end) the UninstallShortcutList record is appended
// and the file is left positioned at its end. Null: the shortcuts are not recorded.
void CreateGroupShortcuts(void* log);

}  // namespace ferry::stub
