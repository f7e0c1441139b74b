// Relaunch from removable media and the launch after a restart.
#pragma once

namespace ferry::stub {

// Copies the program to a temporary file and starts it there (the disk may be changed
// while it runs). Returns: true when the copy started; this process then ends with 0.
bool RelaunchFromTemp(int show_command);

// Arranges for this installer to run the after-restart programs at the next start of
// Windows.
void ScheduleAfterRestart(int show_command);

}  // namespace ferry::stub
