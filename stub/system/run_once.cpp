/*
 * Hands out numbered value names from one process-wide counter, which advances only once the name
 * has fitted the caller's buffer.
 */
#include "system/run_once.h"

#include <cstring>

#include "common/text.h"

namespace ferry::stub {

int g_run_once_counter = 0;

bool NextRunOnceName(char* out, size_t capacity) {
  if (g_run_once_counter >= kRunOnceNames) return false;
  char digits[8];
  FormatDecimal(digits, sizeof digits, unsigned(g_run_once_counter), 3);
  const char* parts[] = {"ZuLaunch", digits};
  if (!JoinText(out, capacity, parts, 2)) return false;
  ++g_run_once_counter;
  return true;
}

}  // namespace ferry::stub
