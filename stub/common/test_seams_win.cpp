/*
 * Reads simulated failures and systems from environment variables; a value that is unset, empty or
 * too long for its buffer counts as none.
 */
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

bool SystemForTest(unsigned short* machine, bool* runs_x64) {
  char system[16] = {};
  DWORD length = GetEnvironmentVariableA("FERRY_TEST_SYSTEM", system, sizeof system);
  if (length == 0 || length >= sizeof system) return false;
  // Values that do not begin with "arm64" count as 32-bit x86, and only the exact text "arm64-x64"
  // sets runs_x64.
  bool arm64 = std::strncmp(system, "arm64", 5) == 0;
  *machine = arm64 ? IMAGE_FILE_MACHINE_ARM64 : IMAGE_FILE_MACHINE_I386;
  *runs_x64 = arm64 && std::strcmp(system, "arm64-x64") == 0;
  return true;
}

}  // namespace ferry::stub
#endif
