// The page procedures by kind. Each starts from the common page procedure, which makes
// the page's controls from its layout, and the common page set-up.
#include "wizard/pages_win.h"

#include "wizard/driver.h"
#include "wizard/windows_win.h"

namespace ferry::stub {

namespace {

// A page whose texts come from its message group and whose buttons all work.
INT_PTR CALLBACK TextPageProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    CommonPageProc(dialog, message, w, l);
    SetUpPage(dialog, kBackEnabled | kNextEnabled | kExitEnabled);
    return TRUE;
  }
  return CommonPageProc(dialog, message, w, l);
}

}  // namespace

DLGPROC PageProcedureOf(int kind) {
  (void)kind;
  return TextPageProc;
}

}  // namespace ferry::stub
