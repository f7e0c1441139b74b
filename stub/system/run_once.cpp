#include "system/run_once.h"

#include <cstdio>

namespace ferry::stub {

int g_run_once_counter = 0;

bool NextRunOnceName(char* out, size_t capacity) {
  if (g_run_once_counter >= kRunOnceNames) return false;
  std::snprintf(out, capacity, "%s%3.3d", "ZuLaunch", g_run_once_counter);
  ++g_run_once_counter;
  return true;
}

}  // namespace ferry::stub
