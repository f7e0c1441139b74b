#include "common/test_seams_win.h"

#ifdef FERRY_TEST_SEAMS
#include <windows.h>

#include <cstring>

namespace ferry::stub {

bool AccessDeniedForTest(const char* operation) {
  char denied[64] = {};
  DWORD length = GetEnvironmentVariableA("FERRY_TEST_DENY", denied, sizeof denied);
  if (length == 0 || length >= sizeof denied || !std::strstr(denied, operation)) return false;
  SetLastError(ERROR_ACCESS_DENIED);
  return true;
}

}  // namespace ferry::stub
#endif
