// The uninstaller's exit codes, the values Windows Installer gives the same outcomes, so
// that package managers read them without being told.
#pragma once

namespace ferry::uninstaller {

enum ExitCode : int {
  kExitDone = 0,
  kExitDamagedLog = 13,        // ERROR_INVALID_DATA: what could be read was removed
  kExitCancelled = 1602,       // ERROR_INSTALL_USEREXIT: the user said No; nothing removed
  kExitFailed = 1603,          // ERROR_INSTALL_FAILURE: could not run, or an item could
                               // neither be removed nor scheduled for removal
  kExitRestartNeeded = 3010,   // ERROR_SUCCESS_REBOOT_REQUIRED: files in use go at restart
};

}  // namespace ferry::uninstaller
