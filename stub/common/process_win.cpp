/*
 * Starts a program with CreateProcessA and waits for it while the calling thread goes on handling
 * its window messages.
 */
#include "common/process_win.h"

#include <windows.h>

#include "common/handles_win.h"
#include "common/pump_win.h"
#include "common/text.h"

namespace ferry::stub {

bool RunAndWait(const char* program, const char* arguments, unsigned long* exit_code) {
  char command[3 * kPath + 64];  // a program and two paths of arguments
  const char* parts[] = {"\"", program, "\" ", arguments};
  if (!JoinText(command, sizeof command, parts, 4)) return false;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  UniqueHandle thread(process.hThread), handle(process.hProcess);
  // WAIT_OBJECT_0 + 1 means that messages came; the end of the process (WAIT_OBJECT_0) or a failed
  // wait leaves the loop.
  while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) ==
         WAIT_OBJECT_0 + 1) {
    PumpMessages();
  }
  // ~0ul marks a code that could not be read; the run still counts as started.
  if (exit_code && !GetExitCodeProcess(process.hProcess, exit_code)) *exit_code = ~0ul;
  return true;
}

}  // namespace ferry::stub
