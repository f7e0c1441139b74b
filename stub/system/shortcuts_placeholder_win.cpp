// Placeholder until shortcuts are made: no desktop or program-group shortcut is created
// and no shortcut list is recorded in the uninstall log.
#include "system/shortcuts.h"

namespace ferry::stub {

void CreateDesktopShortcut(const format::file_table::FileEntry&) {}
void CreateGroupShortcuts(void*) {}

}  // namespace ferry::stub
