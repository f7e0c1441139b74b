// The install-scope question: "for all users" (which asks Windows for administrator
// rights) or "for me only", asked before the wizard's first page.
#include <windows.h>

#include "format/variant_table.h"
#include "package/variants.h"
#include "wizard/windows_win.h"
#include "wizard/wizard.h"

namespace ferry::stub {
namespace {

namespace vt = format::variant_table;
namespace msg = vt::message;

constexpr int kQuestionText = 1000;
constexpr int kAllUsersChoice = 1001;
constexpr int kCurrentUserChoice = 1002;

INT_PTR CALLBACK ScopeQuestionProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    struct Text {
      int control;
      MessageId text;
    };
    static constexpr Text kTexts[] = {
        {kQuestionText, msg::kScopeQuestion},         {kAllUsersChoice, msg::kScopeAllUsers},
        {kCurrentUserChoice, msg::kScopeCurrentUser}, {IDOK, {vt::kGroupButtons, 1}},
        {IDCANCEL, {vt::kGroupButtons, 5}},
    };
    SetWindowTextA(dialog, MessageText(msg::kCaption));
    for (const Text& t : kTexts) SetDlgItemTextA(dialog, t.control, MessageText(t.text));
    CheckRadioButton(dialog, kAllUsersChoice, kCurrentUserChoice,
                     l ? kAllUsersChoice : kCurrentUserChoice);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    ScopeAnswer answer = LOWORD(w) == IDCANCEL ? ScopeAnswer::kCancel
                         : IsDlgButtonChecked(dialog, kAllUsersChoice) == BST_CHECKED
                             ? ScopeAnswer::kAllUsers
                             : ScopeAnswer::kCurrentUser;
    EndDialog(dialog, INT_PTR(answer));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

ScopeAnswer AskInstallScope(bool all_users) {
  INT_PTR answer = DialogBoxParamA(Instance(), MAKEINTRESOURCEA(kDialogScope), nullptr,
                                   ScopeQuestionProc, all_users);
  return answer < 0 ? ScopeAnswer::kCancel : ScopeAnswer(answer);
}

}  // namespace ferry::stub
