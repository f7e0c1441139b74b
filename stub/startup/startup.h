// Process-wide start-up state: the switches, the Windows family and the flags that
// later subsystems read. Portable declarations; filled by the entry (main_win.cpp).
#pragma once
#include <cstdint>

#include "startup/switches.h"

namespace ferry::stub {

// OsClass: exactly one bit.
inline constexpr uint32_t kOsWin95 = 0x2000;
inline constexpr uint32_t kOsWin98 = 0x4000;
inline constexpr uint32_t kOsWinMe = 0x8000;
inline constexpr uint32_t kOsNt4 = 0x10000;
inline constexpr uint32_t kOsWin2000 = 0x20000;
inline constexpr uint32_t kOsXpOrLater = 0x40000;

struct StartupState {
  Switches switches;                // source_path holds the program's own path unless /S
  uint32_t os_class = kOsWin95;
  bool nt = false;
  bool nt4 = false;
  int screen_width = 0;
  int screen_height = 0;
  void* instance = nullptr;         // HINSTANCE
  int show_command = 0;             // nCmdShow of the entry
  bool rich_edit2 = false;          // "RICHED20.DLL" loaded: the version 2 class is used
  void* rich_edit_module = nullptr; // HMODULE: RICHED20.DLL, else RICHED32.DLL, else none
  void* theme_module = nullptr;     // HMODULE of "uxtheme.dll" when it loaded
  void* set_theme_app_properties = nullptr;  // its SetThemeAppProperties, or none
  bool com_initialised = false;
  bool torn_down = false;
};

extern StartupState g_startup;

// True when a FileTable wants programs run after the restart: an entry whose event code
// (bits 24 to 26) is 3 or more, or 1 or 2 with the after-restart bit (bit 31). `table`
// is the whole decoded FileTable record (u32 count, then the entries).
bool AfterRestartProgramsWanted(const uint8_t* table, uint32_t size);

// OsClass from GetVersionExA's platform id (1 Windows, 2 NT, anything else), major and
// minor version; `call_ok` false when the call failed.
uint32_t ClassifyOs(bool call_ok, uint32_t platform, uint32_t major, uint32_t minor);

}  // namespace ferry::stub
