// The product's programs that are running when it is removed: closed before its files
// are deleted, never started again.
#pragma once
#include "uninstaller/log_reader.h"

namespace ferry::uninstaller {

// Finds the programs that hold the logged files (else those running from the install
// folder, the folder of `origin`), asks them to close and waits up to 10 seconds; with
// `force`, ends those still running. Those that stay keep their files for the restart.
void CloseRunningPrograms(const UninstallLog& log, const char* origin, bool force);

}  // namespace ferry::uninstaller
