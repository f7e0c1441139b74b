// Shell links (.lnk files) through the shell's COM link object: desktop shortcuts during
// the install loop, program-group shortcuts and their UninstallShortcutList record at
// the end.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstring>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/run_log.h"
#include "common/state.h"
#include "common/text.h"
#include "format/records.h"
#include "format/uninstall_log.h"
#include "package/file_entries.h"
#include "paths/destination.h"
#include "paths/folders.h"
#include "paths/install_folder.h"
#include "paths/system_access.h"
#include "system/shortcuts.h"

namespace ferry::stub {

namespace ft = format::file_table;
namespace log = format::uninstall_log;

namespace {

// The shell's published identifiers, kept here so that no import library is needed.
constexpr CLSID kClsidShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kIidShellLinkA = {0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kIidPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Makes one shell link at `link_path` (kDestinationPath bytes). When the shell saves it
// under another extension that is not longer, `link_path` takes that extension.
// Returns: the HRESULT of the first step that failed, or of the save.
HRESULT CreateShellLink(const char* target, char* link_path, const char* arguments,
                        const char* icon_file, int icon_index) {
  ComPtr<IShellLinkA> link;
  HRESULT hr = CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkA,
                                link.put());
  if (FAILED(hr) || !link) return FAILED(hr) ? hr : E_FAIL;
  if (FAILED(hr = link->SetPath(target))) return hr;
  if (const char* slash = LastBackslash(target)) {
    char folder[kDestinationPath];
    size_t length = size_t(slash - target);
    if (length >= sizeof folder) return E_FAIL;
    std::memcpy(folder, target, length);
    folder[length] = '\0';
    if (FAILED(hr = link->SetWorkingDirectory(folder))) return hr;
  }
  if (arguments[0] && FAILED(hr = link->SetArguments(arguments))) return hr;
  if ((icon_index != 0 || icon_file[0]) &&
      FAILED(hr = link->SetIconLocation(icon_file[0] ? icon_file : target, icon_index))) {
    return hr;
  }
  ComPtr<IPersistFile> file;
  hr = link->QueryInterface(kIidPersistFile, file.put());
  if (FAILED(hr) || !file) return FAILED(hr) ? hr : E_FAIL;
  WCHAR wide[MAX_PATH];
  // A path that does not convert whole is not saved under some other, cut name.
  if (MultiByteToWideChar(CP_ACP, 0, link_path, -1, wide, MAX_PATH) == 0) return E_FAIL;
  hr = file->Save(wide, TRUE);
  if (FAILED(hr)) return hr;
  LPOLESTR saved_wide = nullptr;
  if (SUCCEEDED(file->GetCurFile(&saved_wide)) && saved_wide) {
    UniqueCoMemory owned(saved_wide);
    char saved[MAX_PATH];
    if (WideCharToMultiByte(CP_ACP, 0, saved_wide, -1, saved, MAX_PATH, nullptr, nullptr) != 0) {
      AdoptSavedExtension(link_path, saved);
    }
  }
  return hr;
}

// Returns: item `i` of `entry`, "" when the entry has none.
const char* Item(const ft::FileEntry& entry, int i) { return entry.items[i] ? entry.items[i] : ""; }

bool FolderExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct GroupPass {
  HANDLE log = nullptr;
  uint32_t header = 0;  // where the record header lies once written
  bool started = false;  // the header is written
  uint32_t count = 0;
};

void WriteHeaderAndCount(HANDLE file, uint32_t size, uint32_t count) {
  uint8_t bytes[format::kRecordHeaderSize + 4];
  format::WriteRecordHeader({log::kUninstallShortcutList, 0, size}, bytes);
  for (int i = 0; i < 4; ++i) bytes[format::kRecordHeaderSize + i] = uint8_t(count >> (8 * i));
  WriteToFile(file, bytes, sizeof bytes);
}

// One program-group shortcut of `entry` in the group `name` (`length` characters).
void GroupShortcut(GroupPass& pass, const ft::FileEntry& entry, const char* target,
                   const char* icon, const char* name, size_t length) {
  GroupFolder kind = ClassifyGroup(name, length);
  bool all_users = ShortcutForAllUsers(entry.flags, ft::kGroupShortcutAllUsers);
  int csidl = kind == kGroupStartMenu ? (all_users ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU)
              : kind == kGroupStartup ? (all_users ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP)
                                      : (all_users ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
  char shell[MAX_PATH];
  char folder[kDestinationPath];
  if (!SpecialFolderPath(csidl, shell, sizeof shell)) return;
  if (!GroupFolderPath(folder, sizeof folder, shell, kind, name, length)) return;
  if (!FolderExists(folder)) {
    char chain[kDestinationPath];
    const char* parts[] = {folder, "\\"};
    if (JoinText(chain, sizeof chain, parts, 2)) CreateFolderPath(chain);
    if (!FolderExists(folder)) return;
  }
  char link_path[kDestinationPath];
  const char* parts[] = {folder, "\\", Item(entry, 2)};
  if (!JoinText(link_path, sizeof link_path, parts, 3)) return;
  HRESULT made = CreateShellLink(target, link_path, Item(entry, 3), icon, entry.icon_index);
  LogLine(SUCCEEDED(made) ? "shortcut made" : "shortcut not made", link_path);
  if (!pass.log) return;
  uint8_t record[log::MaxShortcutRecordSize(kDestinationPath)];
  size_t n = log::WriteShortcutRecord(record, sizeof record, GroupDepth(name, length), folder,
                                      BaseName(link_path));
  if (n && WriteToFile(pass.log, record, uint32_t(n)) == FileStatus::kOk) ++pass.count;
}

void EntryGroupShortcuts(GroupPass& pass, const ft::FileEntry& entry,
                         const char* install_folder) {
  if (!Item(entry, 2)[0]) return;
  if (pass.log && !pass.started) {
    pass.header = TellFile(pass.log);
    WriteHeaderAndCount(pass.log, 0, 0);
    pass.started = true;
  }
  if (!IsShortcutFileName(entry.items[2])) return;
  char icon[kDestinationPath];
  char target[kDestinationPath];
  if (!IconPath(icon, sizeof icon, install_folder, entry.items[4])) return;
  if (ResolveDestination(entry, target) != DestinationStatus::kOk) return;
  GroupList groups(entry.items[1]);
  const char* name;
  size_t length;
  while (groups.Next(&name, &length)) GroupShortcut(pass, entry, target, icon, name, length);
}

}  // namespace

void CreateDesktopShortcut(const ft::FileEntry& entry) {
  const char* name = entry.items[5];
  if (!IsShortcutFileName(name)) return;
  char install_folder[kPath];
  char icon[kDestinationPath];
  char target[kDestinationPath];
  char desktop[MAX_PATH];
  InstallFolderWithBackslash(install_folder);
  if (!IconPath(icon, sizeof icon, install_folder, entry.items[7])) return;
  if (ResolveDestination(entry, target) != DestinationStatus::kOk) return;
  if (!ShortcutDesktopFolder(entry.flags, desktop)) return;
  char link_path[kDestinationPath];
  size_t length = std::strlen(desktop);
  const char* parts[] = {desktop, (length && desktop[length - 1] == '\\') ? "" : "\\", name};
  if (!JoinText(link_path, sizeof link_path, parts, 3)) return;
  bool made = SUCCEEDED(CreateShellLink(target, link_path, Item(entry, 6), icon, 0));
  LogLine(made ? "shortcut made" : "shortcut not made", link_path);
  if (!made) return;
  // The uninstall log names the desktop shortcut by item 5, so it takes the saved
  // extension. Item 5 lies in the loaded FileTable among the entry's other items: only
  // an extension of the same length is copied, so that no later item moves.
  const char* saved = std::strrchr(BaseName(link_path), '.');
  const char* mine = std::strrchr(name, '.');
  if (saved && mine && std::strlen(saved) == std::strlen(mine)) {
    AdoptSavedExtension(const_cast<char*>(name), link_path);
  }
}

void CreateGroupShortcuts(void* log) {
  GroupPass pass;
  pass.log = static_cast<HANDLE>(log);
  char install_folder[kPath];
  InstallFolderWithBackslash(install_folder);
  ForEachEntry([&](ft::FileEntry* entry) { EntryGroupShortcuts(pass, *entry, install_folder); });
  if (!pass.started) return;
  uint32_t end = TellFile(pass.log);
  SeekFromStart(pass.log, pass.header);
  WriteHeaderAndCount(pass.log, end - pass.header - format::kRecordHeaderSize, pass.count);
  SeekFromStart(pass.log, end);
}

bool ShortcutDesktopFolder(uint32_t entry_flags, char out[MAX_PATH]) {
  bool all_users = ShortcutForAllUsers(entry_flags, ft::kDesktopShortcutAllUsers);
  return SpecialFolderPath(all_users ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY, out,
                           MAX_PATH);
}

}  // namespace ferry::stub
