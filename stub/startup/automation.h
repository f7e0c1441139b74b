// The switches for package managers and deployment tools: --silent, --dir=PATH,
// --variant=N, --language=CODE, --log=FILE, --no-restart, --restart-exit-code=N,
// --cancel-exit-code=N, --help and /?. Each is a word of its own; names ignore case.
// They are taken out of the command line before ParseCommandLine (switches.h) reads it,
// so that a value holding '-' or '/' is never read as one of its switches;
// ParseCommandLine would skip them anyway ("--" names no switch of its own). Other "--"
// words are left in place. Portable.
#pragma once
#include <cstddef>

#include "common/state.h"

namespace ferry::stub {

// Reads the automation switches of `command_line` into `out` and overwrites each one's
// word with spaces. A switch given twice keeps the later value. A value that does not
// parse or does not fit sets out->bad.
void TakeAutomationSwitches(char* command_line, AutomationSwitches* out);

// The file name of a silent run's own log, "<product> install.log": characters Windows
// refuses in file names, and control characters, become '_'; no product name gives
// "Setup install.log". Returns: false (out empty) when it does not fit `capacity`.
bool DefaultLogName(const char* product, char* out, size_t capacity);

// --- Windows (automation_win.cpp) ----------------------------------------------------

// Logs the start-up facts: the time, the Windows version class, the command line and
// the Package's file. The lines wait for the log file (OpenRequestedRunLog).
void StartRunLog(const char* command_line);

// Opens the --log file when one is named, once the Package has loaded or failed to: a
// Package this Windows cannot run (a UTF-8 one where Windows gives no UTF-8) leaves no file.
void OpenRequestedRunLog();

// Once the Package has loaded (not in post-restart mode): selects --variant, puts
// --dir into every Variant's install folder (unless an update keeps the installed
// copy's folder: g_installed.folder_fixed), makes --silent a silent run, opens a
// silent run's own log in the temporary folder when no --log names one, and logs the
// product, Variant, folder and mode.
// Returns: false when --variant names a Variant the Package does not hold.
bool ApplyAutomationSwitches();

// Puts `folder` into every Variant's install folder and the current one.
void SetEveryInstallFolder(const char* folder);

// Once the Package has loaded: logs the language the loader chose.
// Returns: false when --language names none of the Package's languages.
bool TakeLanguage();

// The --help box: MessageId 11.0, as an information box.
void ShowSwitchHelp();

}  // namespace ferry::stub
