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
};

extern StartupState g_startup;

// OsClass from GetVersionExA's platform id (1 Windows, 2 NT, anything else), major and
// minor version; `call_ok` false when the call failed.
uint32_t ClassifyOs(bool call_ok, uint32_t platform, uint32_t major, uint32_t minor);

}  // namespace ferry::stub
