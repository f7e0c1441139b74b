/*
 * Combines the Package's option bits with the scope switches into one decision, without touching
 * shared state.
 */
#include "startup/scope.h"

#include "format/setup_header.h"

namespace ferry::stub {

namespace sh = format::setup_header;

Scope AskDefault(uint32_t options) {
  return (options & sh::kAskDefaultAllUsers) ? Scope::kMachine : Scope::kUser;
}

Scope ChooseScope(uint32_t options, bool all_users, bool current_user, bool silent) {
  // Tested before the options, so even a Package that asks refuses contradicting switches.
  if (all_users && current_user) return Scope::kRefused;
  if (options & sh::kScopeAsk) {
    if (all_users) return Scope::kMachine;
    if (current_user) return Scope::kUser;
    return silent ? AskDefault(options) : Scope::kAsk;
  }
  // Reached only without kScopeAsk, which therefore wins when both bits are set.
  if (options & sh::kScopeUser) return all_users ? Scope::kRefused : Scope::kUser;
  return current_user ? Scope::kRefused : Scope::kMachine;
}

}  // namespace ferry::stub
