// The question about programs that hold files the installation replaces, asked on the
// Installing page before the first file is written: close them (and start them again
// afterwards), or leave them running (their files are replaced at the restart).
#include <windows.h>

#include "common/running_programs_win.h"
#include "engine/install_state.h"
#include "format/variant_table.h"
#include "wizard/choice_question_win.h"
#include "wizard/windows_win.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {
namespace {

constexpr int kProgramList = 1003;

// The wizard's font, and the programs in the list box.
void ListPrograms(HWND dialog) {
  if (g_wizard_gdi.font) SetFontOnChildren(dialog, static_cast<HFONT>(g_wizard_gdi.font.get()));
  for (size_t i = 0; i < FoundProgramCount(); ++i) {
    SendDlgItemMessageA(dialog, kProgramList, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(FoundProgram(i).name));
  }
}

}  // namespace

ProgramsChoice AskAboutPrograms() {
  namespace msg = format::variant_table::message;
  const ChoiceQuestion question = {msg::kProgramsHoldFiles, msg::kCloseProgramsChoice,
                                   msg::kKeepProgramsChoice, true, ListPrograms};
  // The choices in the order of ProgramsChoice: close, keep running, cancel.
  auto choice = ProgramsChoice(AskChoiceQuestion(kDialogPrograms, Frame(), question));
  if (choice == ProgramsChoice::kCancel) {  // a cancel before anything was written
    g_wizard.page_result = PageResult::kExit;
    g_wizard.aborted = true;
  }
  return choice;
}

}  // namespace ferry::stub
