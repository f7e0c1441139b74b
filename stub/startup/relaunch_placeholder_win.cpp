// Stand-ins until the relaunch exists: a start from removable media runs in place.
#include <windows.h>

#include "startup/relaunch.h"

namespace ferry::stub {

bool RelaunchFromTemp(int show_command) {
  (void)show_command;
  OutputDebugStringA("ferry: RelaunchFromTemp: would copy the program to a temporary "
                     "file and start it; running in place\n");
  return false;
}

void ScheduleAfterRestart(int show_command) {
  (void)show_command;
  OutputDebugStringA("ferry: ScheduleAfterRestart: would register the after-restart run\n");
}

}  // namespace ferry::stub
