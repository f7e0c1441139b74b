// The wizard's keyboard, taken from the message queue before the pump dispatches it.
// Its dialogs get Tab, arrows and Esc as the dialog manager handles them. Enter presses
// the focused push button, or the default button when the focus is on another control,
// as in any dialog of Windows; the dialog manager alone would send the Next command
// for every Enter, and on the End page, where Next is disabled, nothing would finish the
// wizard. A disabled button never acts (the licence page's Next before "I agree").
#include <windows.h>

#include "common/pump_win.h"
#include "common/state.h"
#include "wizard/driver.h"
#include "wizard/windows_win.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {

namespace {

bool IsWizardWindow(HWND window) {
  HWND frame = Frame();
  return frame && window && (window == frame || IsChild(frame, window));
}

// The button Enter presses when the focus is on no push button: Next, or Exit where it
// ends the wizard without asking (the End page). Returns: null for none.
HWND DefaultButton() {
  HWND bar = static_cast<HWND>(g_wizard.button_bar);
  if (!bar) return nullptr;
  if (g_wizard.button_mask & kNextEnabled) return GetDlgItem(bar, kNextButton);
  if (g_wizard.button_mask & kExitWithoutAsking) return GetDlgItem(bar, kExitButton);
  return nullptr;
}

// Returns: true when Enter was handled here (pressed a button or deliberately nothing).
bool PressForEnter(const MSG* message) {
  if (message->message != WM_KEYDOWN || message->wParam != VK_RETURN) return false;
  HWND focus = message->hwnd;  // keys go to the window that has the focus
  if (!IsWizardWindow(focus)) return false;
  MSG copy = *message;
  LRESULT code = SendMessageA(focus, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&copy));
  bool push_button = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
  // A control that reads Enter itself keeps it.
  if (!push_button && (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) return false;
  HWND button = push_button ? focus : DefaultButton();
  if (button && IsWindowEnabled(button) && IsWindowVisible(button)) {
    SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
  return true;
}

// The wizard's dialogs get the keyboard first: the frame, the page, the button bar, the
// banner pane and the side pane, each when it exists.
bool OfferToDialogs(MSG* message) {
  void* dialogs[] = {g_message_owners.frame_dialog, g_wizard.page_window, g_wizard.button_bar,
                     g_wizard.banner_pane, g_wizard.side_pane};
  for (void* dialog : dialogs) {
    if (dialog && IsDialogMessageA(static_cast<HWND>(dialog), message)) return true;
  }
  return false;
}

bool TakeWizardMessage(MSG* message) { return PressForEnter(message) || OfferToDialogs(message); }

void EndPageOnQuit() { g_wizard.page_result = PageResult::kExit; }

}  // namespace

void HookWizardIntoPump() { SetPumpHooks(PumpHooks{TakeWizardMessage, EndPageOnQuit}); }

}  // namespace ferry::stub
