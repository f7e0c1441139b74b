// The question about programs that hold files the installation replaces, asked on the
// Installing page before the first file is written: close them (and start them again
// afterwards), or leave them running (their files are replaced at the restart).
#include <windows.h>

#include "common/running_programs_win.h"
#include "engine/install_state.h"
#include "format/variant_table.h"
#include "package/variants.h"
#include "wizard/windows_win.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {
namespace {

namespace vt = format::variant_table;

constexpr int kIntroText = 1000;
constexpr int kCloseChoice = 1001;
constexpr int kKeepChoice = 1002;
constexpr int kProgramList = 1003;

INT_PTR CALLBACK ProgramsQuestionProc(HWND dialog, UINT message, WPARAM w, LPARAM) {
  if (message == WM_INITDIALOG) {
    struct Text {
      int control;
      MessageId text;
    };
    static constexpr Text kTexts[] = {
        {kIntroText, msg::kProgramsHoldFiles},  {kCloseChoice, msg::kCloseProgramsChoice},
        {kKeepChoice, msg::kKeepProgramsChoice}, {IDOK, {vt::kGroupButtons, 1}},
        {IDCANCEL, {vt::kGroupButtons, 5}},
    };
    if (g_wizard_gdi.font) SetFontOnChildren(dialog, static_cast<HFONT>(g_wizard_gdi.font.get()));
    SetWindowTextA(dialog, MessageText(msg::kCaption));
    for (const Text& t : kTexts) SetDlgItemTextA(dialog, t.control, MessageText(t.text));
    for (size_t i = 0; i < FoundProgramCount(); ++i) {
      SendDlgItemMessageA(dialog, kProgramList, LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(FoundProgram(i).name));
    }
    CheckRadioButton(dialog, kCloseChoice, kKeepChoice, kCloseChoice);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    ProgramsChoice choice = LOWORD(w) == IDCANCEL ? ProgramsChoice::kCancel
                            : IsDlgButtonChecked(dialog, kCloseChoice) == BST_CHECKED
                                ? ProgramsChoice::kClose
                                : ProgramsChoice::kKeepRunning;
    EndDialog(dialog, INT_PTR(choice));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

ProgramsChoice AskAboutPrograms() {
  INT_PTR answer = DialogBoxParamA(Instance(), MAKEINTRESOURCEA(kDialogPrograms), Frame(),
                                   ProgramsQuestionProc, 0);
  ProgramsChoice choice = answer < 0 ? ProgramsChoice::kCancel : ProgramsChoice(answer);
  if (choice == ProgramsChoice::kCancel) {  // a cancel before anything was written
    g_wizard.page_result = PageResult::kExit;
    g_wizard.aborted = true;
  }
  return choice;
}

}  // namespace ferry::stub
