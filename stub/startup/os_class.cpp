/*
 * Maps Windows version numbers to a single FileTable system bit, and such a bit to display text;
 * input that neither function recognises counts as Windows 95.
 */
#include "startup/startup.h"

namespace ferry::stub {

namespace ft = format::file_table;

uint32_t ClassifyOs(bool call_ok, uint32_t platform, uint32_t major, uint32_t minor) {
  const uint32_t kWindows = 1, kNt = 2;  // VER_PLATFORM_WIN32_WINDOWS, _NT
  if (!call_ok) return ft::kOsWin95;
  if (platform == kWindows) {
    if (major < 4 || (major == 4 && minor == 0)) return ft::kOsWin95;
    // Within major 4 the minor number decides: 4.10 is below 90 and gives 98, while 4.90 falls
    // through to Me.
    if (major == 4 && minor < 90) return ft::kOsWin98;
    return ft::kOsWinMe;
  }
  if (platform == kNt) {
    if (major <= 4) return ft::kOsNt4;
    return minor == 0 ? ft::kOsWin2000 : ft::kOsXpOrLater;
  }
  return ft::kOsWin95;
}

const char* OsClassName(uint32_t os_class) {
  switch (os_class) {
    case ft::kOsWin98: return "98";
    case ft::kOsWinMe: return "Me";
    case ft::kOsNt4: return "NT 4";
    case ft::kOsWin2000: return "2000";
    case ft::kOsXpOrLater: return "XP or later";
    default: return "95";
  }
}

}  // namespace ferry::stub
