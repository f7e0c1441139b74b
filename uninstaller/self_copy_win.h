// The uninstaller removes its own file and folder, so the work runs from a copy in the
// temporary folder. The program that was started waits for the copy and exits with its
// exit code: whoever waits for Uninstall.exe waits for the real work.
#pragma once
#include "uninstaller/command_line.h"

namespace ferry::uninstaller {

// Where the copy moves the started program's file when it cannot delete it (a running
// program's file): "<copy>.origin", beside the copy.
bool ParkingPathOf(const char* copy, char* out);

// Copies `self` to the temporary folder, runs the copy with the switches of `command`
// (silent, log) and the origin `self`, waits for it, removes it (or schedules it for
// the next restart) and returns true with its exit code in `exit_code`. False when no
// copy could be started: the caller then does the work itself.
bool RunFromTemporaryCopy(const char* self, const CommandLine& command, int* exit_code);

}  // namespace ferry::uninstaller
