#include "common/pump_win.h"

namespace ferry::stub {

namespace {

PumpHooks g_hooks;

}  // namespace

void SetPumpHooks(const PumpHooks& hooks) { g_hooks = hooks; }

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetMessageA(&message, nullptr, 0, 0) == 0) {
      if (g_hooks.quit) g_hooks.quit();
      continue;
    }
    if (g_hooks.take && g_hooks.take(&message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace ferry::stub
