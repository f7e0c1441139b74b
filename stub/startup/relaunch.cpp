#include "startup/relaunch.h"

#include "common/text.h"

namespace ferry::stub {

bool RelaunchCommand(char* out, size_t capacity, const char* copy, const char* source) {
  const char* parts[] = {"\"", copy, "\" /S\"", source, "\" /DEL"};
  return JoinText(out, capacity, parts, 5);
}

bool AfterRestartCommand(char* out, size_t capacity, const char* copy, int variant_index,
                         bool launch_choice) {
  char number[12];
  FormatDecimal(number, sizeof number, unsigned(variant_index + 1), 1);
  const char* parts[] = {"\"", copy, "\" /B", number, " /DEL", launch_choice ? "" : " /N"};
  return JoinText(out, capacity, parts, 6);
}

}  // namespace ferry::stub
