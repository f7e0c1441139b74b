// The install-scope question: "for all users" (which asks Windows for administrator
// rights) or "for me only", asked before the wizard's first page.
#include <windows.h>

#include "format/variant_table.h"
#include "wizard/choice_question_win.h"
#include "wizard/windows_win.h"
#include "wizard/wizard.h"

namespace ferry::stub {

ScopeAnswer AskInstallScope(bool all_users) {
  namespace msg = format::variant_table::message;
  const ChoiceQuestion question = {msg::kScopeQuestion, msg::kScopeAllUsers,
                                   msg::kScopeCurrentUser, all_users, nullptr};
  // The choices in the order of ScopeAnswer: all users, current user, cancel.
  return ScopeAnswer(AskChoiceQuestion(kDialogScope, nullptr, question));
}

}  // namespace ferry::stub
