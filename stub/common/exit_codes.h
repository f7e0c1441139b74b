// The installer's exit codes, as package managers and deployment tools read them. A run
// that stops at an install error ends with that error's code: InstallError
// (common/state.h) takes its values from here. --restart-exit-code replaces
// kExitRestartNeeded and --cancel-exit-code the kExitDone of a run the user left.
#pragma once

namespace ferry::stub {

enum ExitCode : int {
  // Installed; also when /A found the product installed, when another installer was
  // already running, and when the user left the wizard.
  kExitDone = 0,
  // Nothing installed: the Package cannot be read, a switch is not understood, the
  // windows cannot be made, or the user declined to create the install folder.
  kExitNothingInstalled = -1,
  kExitRestartNeeded = -2,     // installed; Windows must restart to replace files in use
  kExitInvalidFolder = 5,
  kExitFileInUse = 10,         // a file that must not be in use is in use
  kExitDiskSpace = 11,
  kExitOutOfMemory = 12,
  kExitGaveUp = 15,            // the user gave up at a disk prompt
  kExitCannotOpen = 16,
  kExitCannotCreate = 17,
  kExitCorrupt = 18,           // a file or a volume is missing, damaged or unreadable
  kExitWriteFailed = 19,
  kExitDiskFull = 20,
  kExitDataError = 21,         // a file failed its size or checksum test
  kExitInvalidData = 31,       // the Package's data does not decode
  kExitRequiredFile = 35,      // a file the Package requires is missing
  // Nothing installed: a 64-bit product on Windows that cannot run it (as
  // ERROR_EXE_MACHINE_TYPE_MISMATCH).
  kExitUnsupportedSystem = 216,
  kExitNeedsAdministrator = 740,  // Windows denied access: rights are needed (as ERROR_ELEVATION_REQUIRED)
  kExitSystemError = 1000,     // a file could not be copied from the installer's folder
  // Nothing installed: a UTF-8 Package where Windows does not run the installer in UTF-8
  // (before Windows 10 version 1903; as ERROR_OLD_WIN_VERSION).
  kExitNeedsNewerWindows = 1150,
  // Nothing installed: a newer version of the product is installed and this Package
  // may not replace it (as ERROR_PRODUCT_VERSION).
  kExitNewerInstalled = 1638,
};

}  // namespace ferry::stub
