// Fonts: the font resource for this session and the Fonts registry value that makes
// Windows load it at every start.
#include <windows.h>

#include "common/handles_win.h"
#include "common/run_log.h"
#include "common/state.h"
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

// Calls `change` with the Fonts key, which is opened but never created.
template <class Change>
void ChangeFontsKey(Change change) {
  UniqueKey key;
  if (RegOpenKeyA(HKEY_LOCAL_MACHINE, FontsKeyPath(), key.put()) == ERROR_SUCCESS) change(key.get());
}

void AnnounceFontChange() { SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

}  // namespace

void InstallFont(const char* path) {
  char name[kFontNameBuffer];
  bool named = FontValueName(path, name);
  AddFontResourceA(path);
  LogLine("font registered", path);
  if (named) {
    const char* file_name = BaseName(path);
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
