// Who an installation is for: all users (per machine) or the current user alone.
// Portable: the rule from the Package's options and the switches, table-tested natively.
#pragma once
#include <cstdint>

namespace ferry::stub {

enum class Scope {
  kMachine,  // all users: Program Files, HKEY_LOCAL_MACHINE
  kUser,     // the current user alone: the user's folders and HKEY_CURRENT_USER
  kAsk,      // the wizard asks before its first page
  kRefused,  // the switches ask for what the Package does not allow: exit -1
};

// `options`: the SetupHeader options (kScopeUser, kScopeAsk, kAskDefaultAllUsers);
// `all_users`, `current_user`: the switches; `silent`: nobody can be asked.
Scope ChooseScope(uint32_t options, bool all_users, bool current_user, bool silent);

// The scope a run takes while the answer to kAsk is not known yet: the Package's
// default for silent runs.
Scope AskDefault(uint32_t options);

}  // namespace ferry::stub
