// Shortcuts of FileTable entries: desktop shortcuts during the install loop, program
// group shortcuts when the installation finishes. The group-list and path helpers are
// portable; the shell links themselves are made in shortcuts_win.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/state.h"
#include "format/file_table.h"

namespace ferry::stub {

// The desktop shortcut of `entry` (item 5), once the entry has been handled; nothing
// when item 5 is empty.
void CreateDesktopShortcut(const format::file_table::FileEntry& entry);

// Every program-group shortcut of the current Variant; with an open uninstaller file
// (`log`, a HANDLE positioned at its end) the UninstallShortcutList record is appended
// and the file is left positioned at its end. Null: the shortcuts are not recorded.
void CreateGroupShortcuts(void* log);

// --- Portable helpers ----------------------------------------------------------------

// Walks a program-group list (item 1): the names between ';'. A ';' at the very end
// adds no name; an empty list, or an empty name elsewhere, is one empty name (the
// program-groups folder itself).
class GroupList {
 public:
  explicit GroupList(const char* list) : next_(list ? list : "") {}
  // Returns: false once every name has been given; else the next name (not terminated).
  bool Next(const char** name, size_t* length);

 private:
  const char* next_;  // null when done
};

// The shell folder a group name puts its shortcut in.
enum GroupFolder : int {
  kGroupPrograms = 0,   // the program-groups folder, with the name as its subfolder
  kGroupStartMenu = 1,  // "#Start Menu#": the Start menu folder itself
  kGroupStartup = 2,    // "#Startup#": the Startup folder itself
};

// Returns: the folder for `name` (`length` characters), the special names compared
// ignoring case.
GroupFolder ClassifyGroup(const char* name, size_t length);

// Returns: the depth logged for a group name: its backslashes, 0 for the special names.
uint8_t GroupDepth(const char* name, size_t length);

// The folder that holds a group's shortcut: `shell_folder`, then for kGroupPrograms and
// a non-empty name a backslash and the name, without a trailing backslash (a drive root
// keeps it).
// Returns: false (out empty) when it does not fit in `capacity`, or when the name would
// lead out of the shell folder (a ".." level, a drive or stream ':').
bool GroupFolderPath(char* out, size_t capacity, const char* shell_folder, GroupFolder kind,
                     const char* name, size_t length);

// Returns: true when a shortcut name (items 2 and 5) is a plain file name: not empty, no
// folder separators, no drive or stream ':' and not "." or "..", so that the link
// lands in the folder chosen for it.
bool IsShortcutFileName(const char* name);

// The icon path of an entry: empty for an empty `icon`; else `install_folder`, a
// backslash unless it ends with one, and `icon`.
// Returns: false (out empty) when it does not fit.
bool IconPath(char* out, size_t capacity, const char* install_folder, const char* icon);

// After the shell saved a link as `saved`: when both names' file parts have an
// extension and `link_path`'s is at least as long as the saved one, the saved extension
// is copied over it (the text never grows). Returns: true when `link_path` changed.
bool AdoptSavedExtension(char* link_path, const char* saved);

// True when the shortcut that `all_users_bit` of `entry_flags` asks to make for all users
// goes to the all-users folder: only on NT, and never in a per-user run.
// The desktop folder (MAX_PATH bytes) that the desktop shortcut of an entry with
// `entry_flags` goes to. Defined in shortcuts_win.cpp. Returns: false when there is none.
bool ShortcutDesktopFolder(uint32_t entry_flags, char* out);

inline bool ShortcutForAllUsers(uint32_t entry_flags, uint32_t all_users_bit) {
  return g_startup.nt && !g_startup.per_user && (entry_flags & all_users_bit) != 0;
}

}  // namespace ferry::stub
