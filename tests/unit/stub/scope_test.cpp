/*
 * Checks how ChooseScope combines the Package's options, the two scope switches and silent mode
 * into a scope, a question or a refusal. One table holds the cases, and a single loop runs them
 * all.
 */
#include <gtest/gtest.h>

#include "format/setup_header.h"
#include "startup/scope.h"

namespace {

namespace sh = ferry::format::setup_header;
using ferry::stub::ChooseScope;
using ferry::stub::Scope;

// Both switches together are refused whatever the Package says, and so is a switch that
// contradicts a fixed scope. Where the Package asks, a single switch answers the question; without
// one, silent mode takes the default, which is the user scope unless kAskDefaultAllUsers is set.
TEST(Scope, PackageOptionsAndSwitchesDecide) {
  // Machine scope is the absence of option bits, hence 0.
  constexpr uint32_t kMachine = 0, kUser = sh::kScopeUser, kAsk = sh::kScopeAsk,
                     kAskAll = sh::kScopeAsk | sh::kAskDefaultAllUsers;
  struct Case {
    uint32_t options;
    bool all_users, current_user, silent;
    Scope expected;
  };
  const Case cases[] = {
      {kMachine, false, false, false, Scope::kMachine},
      {kMachine, true, false, true, Scope::kMachine},
      {kMachine, false, true, false, Scope::kRefused},  // needs rights it cannot drop
      {kUser, false, false, false, Scope::kUser},
      {kUser, false, true, true, Scope::kUser},
      {kUser, true, false, false, Scope::kRefused},
      {kAsk, false, false, false, Scope::kAsk},
      {kAsk, false, false, true, Scope::kUser},  // nobody to ask: the Package's default
      {kAskAll, false, false, true, Scope::kMachine},
      {kAskAll, false, true, true, Scope::kUser},  // a switch beats the default
      {kAsk, true, false, false, Scope::kMachine},  // the elevated copy's switch: no question
      {kAsk, false, true, false, Scope::kUser},
      {kAsk, true, true, false, Scope::kRefused},
      {kMachine, true, true, false, Scope::kRefused},
  };
  for (const Case& c : cases) {
    // Names the failing row's inputs, since every row fails at the same source line.
    SCOPED_TRACE(testing::Message() << "options " << c.options << " all " << c.all_users
                                    << " current " << c.current_user << " silent " << c.silent);
    EXPECT_EQ(ChooseScope(c.options, c.all_users, c.current_user, c.silent), c.expected);
  }
}

}  // namespace
