// Fonts: the font resource for this session and the Fonts registry value that makes
// Windows load it at every start.
#include <windows.h>

#include "common/handles_win.h"
#include "common/registry_win.h"
#include "common/run_log.h"
#include "common/state.h"
#include "common/system_library_win.h"
#include "common/text.h"
#include "streams/file_source_win.h"
#include "system/fonts.h"

namespace ferry::stub {
namespace {

const char* FontsKeyPath() {
  return g_startup.nt ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                      : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
}

// The registry value's name: the file's full font name and " (TrueType)".
// Returns: false when the file holds no full name.
bool FontValueName(const char* path, char name[kFontNameBuffer]) {
  name[0] = '\0';
  UniqueFile file(OpenFileForMode(path, FileMode::kRead));
  if (!file) return false;
  FileSource source(file.get());
  return ReadFontFullName(source, name) != 0 && AppendIfFits(name, kFontNameBuffer, kTrueTypeSuffix);
}

// Calls `change` with the Fonts key: the machine's is opened, never created; the user's
// (a per-user run) is made when missing.
template <class Change>
void ChangeFontsKey(Change change) {
  UniqueKey key;
  // The Fonts key is one for both views of the registry.
  if (OpenKeyOfCode(kMachineRoot, FontsKeyPath(), KEY_SET_VALUE, g_startup.per_user, key.put()) ==
      ERROR_SUCCESS) {
    change(key.get());
  }
}

// Windows loads a user's own fonts from Windows 10 1809 on, the version that brought
// CreatePseudoConsole.
bool UserFontsSupported() {
  return LoadedSystemProcedure("kernel32.dll", "CreatePseudoConsole") != nullptr;
}

void AnnounceFontChange() { SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

}  // namespace

void InstallFont(const char* path) {
  if (g_startup.per_user && !UserFontsSupported()) {
    LogLine("no fonts per user here", path);
    return;
  }
  char name[kFontNameBuffer];
  bool named = FontValueName(path, name);
  AddFontResourceA(path);
  LogLine("font registered", path);
  if (named) {
    // The user's Fonts key takes full paths; the machine's, names in the Fonts folder.
    const char* file_name = g_startup.per_user ? path : BaseName(path);
    // With its terminator: a REG_SZ without one is read past its end by some readers.
    ChangeFontsKey([&](HKEY key) {
      RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(file_name),
                     DWORD(lstrlenA(file_name) + 1));
    });
  }
  AnnounceFontChange();
}

void RemoveFont(const char* path) {
  char name[kFontNameBuffer];
  bool named = FontValueName(path, name);
  RemoveFontResourceA(path);
  if (named) ChangeFontsKey([&](HKEY key) { RegDeleteValueA(key, name); });
  AnnounceFontChange();
}

}  // namespace ferry::stub
