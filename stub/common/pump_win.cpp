#include "common/pump_win.h"

#include <windows.h>

#include "common/state.h"

namespace ferry::stub {

namespace {

// The wizard's dialogs get the keyboard first (Tab, Enter, Esc): the frame, the page,
// the button bar, the banner pane and the side pane, each when it exists.
bool OfferToDialogs(MSG* message) {
  void* dialogs[] = {g_message_owners.frame_dialog, g_wizard.page_window, g_wizard.button_bar,
                     g_wizard.banner_pane, g_wizard.side_pane};
  for (void* dialog : dialogs) {
    if (dialog && IsDialogMessageA(static_cast<HWND>(dialog), message)) return true;
  }
  return false;
}

}  // namespace

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetMessageA(&message, nullptr, 0, 0) == 0) {
      g_wizard.page_result = PageResult::kExit;  // WM_QUIT ends the page
      continue;
    }
    if (OfferToDialogs(&message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace ferry::stub
