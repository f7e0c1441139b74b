// A question with two choices: a text (control 1000), two radio buttons (1001, 1002),
// OK and Cancel, in a dialog of the installer's resources. The install-scope question
// and the question about programs that hold files are of this kind.
#pragma once
#include <windows.h>

#include "format/variant_table.h"

namespace ferry::stub {

struct ChoiceQuestion {
  format::variant_table::MessageId text, first, second;
  bool first_chosen;                 // the choice checked when the dialog opens
  void (*prepare)(HWND dialog);      // more of the dialog's set-up, or nullptr
};

enum ChoiceAnswer : INT_PTR { kFirstChoice, kSecondChoice, kChoiceCancelled };

// Shows dialog `id`, modal, owned by `owner` (or none), with the program title as its
// caption. Returns: the answer; kChoiceCancelled also when the dialog cannot be shown.
ChoiceAnswer AskChoiceQuestion(int id, HWND owner, const ChoiceQuestion& question);

}  // namespace ferry::stub
