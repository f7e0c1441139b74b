// Relaunch from removable media and the launch after a restart. Both run a copy of the
// installer from the temporary folder, "_inst<n>.exe": the program and the Package's
// records up to the payload start, without the payload.
#pragma once
#include <cstddef>

namespace ferry::stub {

// --- Portable (relaunch.cpp) ----------------------------------------------------------

// The command line of the copy started from removable media: the copy, then the source
// file after /S, each in double quotes, then /DEL.
// Returns: false (out empty) when it does not fit `capacity`.
bool RelaunchCommand(char* out, size_t capacity, const char* copy, const char* source);

// The command line run from RunOnce after the restart: the copy in double quotes,
// " /B<variant index + 1> /DEL", " /N" when the launch choice is off, then the scope
// the installation had (kCurrentUserSwitch or kAllUsersSwitch), which an installer that
// asks would otherwise ask again.
// Returns: false (out empty) when it does not fit `capacity`.
bool AfterRestartCommand(char* out, size_t capacity, const char* copy, int variant_index,
                         bool launch_choice, bool per_user);

// The scope switches, each with the blank before it.
extern const char kAllUsersSwitch[];
extern const char kCurrentUserSwitch[];

// --- Windows (relaunch_win.cpp) -------------------------------------------------------

// Copies the program to a temporary file and starts it there, reading the Package from
// the removable medium, so that the disk may be changed while it runs.
// Returns: true when the copy started; this process then ends with 0. False (nothing is
// left behind) when the copy cannot be made or started: the installation then runs in
// place.
bool RelaunchFromTemp(int show_command);

// Arranges for this installer to run the after-restart programs at the next start of
// Windows: a copy in the temporary folder, registered under RunOnce.
// Returns: false (and no copy is left) when that cannot be arranged.
bool ScheduleAfterRestart(int show_command);

}  // namespace ferry::stub
