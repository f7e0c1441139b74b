/*
 * Joins fixed switch text and the caller's paths into command lines that ParseCommandLine can read
 * back in the started copy.
 */
#include "startup/relaunch.h"

#include "common/text.h"

namespace ferry::stub {

bool RelaunchCommand(char* out, size_t capacity, const char* copy, const char* source) {
  // The quote directly after /S lets ReadPath keep blanks in the source path.
  const char* parts[] = {"\"", copy, "\" /S\"", source, "\" /DEL"};
  return JoinText(out, capacity, parts, 5);
}

const char kAllUsersSwitch[] = " --all-users";
const char kCurrentUserSwitch[] = " --current-user";

bool AfterRestartCommand(char* out, size_t capacity, const char* copy, int variant_index,
                         bool launch_choice, bool per_user) {
  char number[12];
  // Index 0 is written as /B1, which stays distinct from a bare /B, parsed as 0.
  FormatDecimal(number, sizeof number, unsigned(variant_index + 1), 1);
  const char* parts[] = {"\"", copy, "\" /B", number, " /DEL", launch_choice ? "" : " /N",
                         per_user ? kCurrentUserSwitch : kAllUsersSwitch};
  return JoinText(out, capacity, parts, 7);
}

}  // namespace ferry::stub
