/*
 * Asks a two-choice question in a modal dialog: the caller's question reaches the dialog procedure
 * as the creation parameter, is read only during set-up, and the answer given to EndDialog comes
 * back as the result of the modal call.
 */
#include "wizard/choice_question_win.h"

#include "package/variants.h"
#include "wizard/windows_win.h"

namespace ferry::stub {
namespace {

namespace vt = format::variant_table;

constexpr int kQuestionText = 1000;
constexpr int kFirstChoiceButton = 1001;
constexpr int kSecondChoiceButton = 1002;

INT_PTR CALLBACK ChoiceQuestionProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    const ChoiceQuestion& question = *reinterpret_cast<const ChoiceQuestion*>(l);
    struct Text {
      int control;
      MessageId text;
    };
    const Text texts[] = {
        {kQuestionText, question.text},   {kFirstChoiceButton, question.first},
        {kSecondChoiceButton, question.second}, {IDOK, {vt::kGroupButtons, 1}},
        {IDCANCEL, {vt::kGroupButtons, 5}},
    };
    // Runs before the texts are set, so a caption or text it gives one of the controls listed
    // above is overwritten.
    if (question.prepare) question.prepare(dialog);
    SetWindowTextA(dialog, MessageText(vt::message::kCaption));
    for (const Text& t : texts) SetDlgItemTextA(dialog, t.control, MessageText(t.text));
    CheckRadioButton(dialog, kFirstChoiceButton, kSecondChoiceButton,
                     question.first_chosen ? kFirstChoiceButton : kSecondChoiceButton);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    // Cancel wins whatever is checked; on OK, anything but a checked first button counts as the
    // second choice.
    ChoiceAnswer answer = LOWORD(w) == IDCANCEL ? kChoiceCancelled
                          : IsDlgButtonChecked(dialog, kFirstChoiceButton) == BST_CHECKED
                              ? kFirstChoice
                              : kSecondChoice;
    EndDialog(dialog, answer);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

ChoiceAnswer AskChoiceQuestion(int id, HWND owner, const ChoiceQuestion& question) {
  INT_PTR answer = DialogBoxParamA(Instance(), MAKEINTRESOURCEA(id), owner, ChoiceQuestionProc,
                                   reinterpret_cast<LPARAM>(&question));
  // A failure reported as -1 lies outside the enum and is turned into a cancel here.
  return answer < 0 || answer > kChoiceCancelled ? kChoiceCancelled : ChoiceAnswer(answer);
}

}  // namespace ferry::stub
