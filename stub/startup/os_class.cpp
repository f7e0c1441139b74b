#include "startup/startup.h"

namespace ferry::stub {

uint32_t ClassifyOs(bool call_ok, uint32_t platform, uint32_t major, uint32_t minor) {
  const uint32_t kWindows = 1, kNt = 2;  // VER_PLATFORM_WIN32_WINDOWS, _NT
  if (!call_ok) return kOsWin95;
  if (platform == kWindows) {
    if (major < 4 || (major == 4 && minor == 0)) return kOsWin95;
    if (major == 4 && minor < 90) return kOsWin98;
    return kOsWinMe;
  }
  if (platform == kNt) {
    if (major <= 4) return kOsNt4;
    return minor == 0 ? kOsWin2000 : kOsXpOrLater;
  }
  return kOsWin95;
}

}  // namespace ferry::stub
