// The install scope of this run, settled before the wizard's first page.
#pragma once

namespace ferry::stub {

// For a Package that lets the user choose: asks, and for "all users" on Windows with
// UAC runs this installer again through the UAC prompt with `arguments` and
// "--all-users", waiting for it (a declined prompt asks again). Returns: true to go on in
// this process, g_startup.per_user set; false when the run ended here with *exit_code
// (the elevated copy's, or the cancel code).
bool SettleAskedScope(const char* arguments, int* exit_code);

// For a Package that lets the user choose, installed for all users already: without the
// question, runs this installer again through the UAC prompt as above (not asked again
// when declined: the run ends with the cancel code). Returns: as SettleAskedScope.
bool SettleScopeOfInstalledCopy(const char* arguments, int* exit_code);

}  // namespace ferry::stub
