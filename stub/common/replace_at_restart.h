// Replacing or deleting a file at the next restart of Windows, for the installer and the
// uninstaller alike: MoveFileExA on the NT family, the [Rename] section of WININIT.INI
// (short names) on Windows 95, 98 and Me. The caller says which family it runs on.
#pragma once
#include <cstddef>

namespace ferry::stub {

// WININIT.INI deletions: the profile functions cannot write several keys of one name,
// so a deletion is first written under the key "xyz" and then renamed to "NUL" in the
// file's text. Returns the position of the "xyz" of the first line "xyz=<short_source>"
// in `text`, or -1 when there is none. Portable.
long FindDeletionKey(const char* text, size_t size, const char* short_source);

// --- Windows (replace_at_restart_win.cpp) -------------------------------------------

// Schedules the replacement of `destination` by `source` at the next restart; with a
// null destination, the deletion of `source`. `nt`: the system is of the NT family
// (MoveFileExA); otherwise WININIT.INI is written.
// Returns: false when Windows did not record it.
bool ReplaceAtRestart(const char* destination, const char* source, bool nt);

}  // namespace ferry::stub
