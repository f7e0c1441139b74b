// The one instance of each process-wide state struct. Portable, so that natively tested
// code that reads them links.
#include "common/state.h"

namespace ferry::stub {

StartupState g_startup;
AutomationSwitches g_automation;
RunLogState g_run_log;
ReadingState g_reading;
LoadedPackage g_package;
CurrentVariant g_current;
MessageOwners g_message_owners;
WizardState g_wizard;
LinkTable g_link_table;
InstallState g_install;
OpenFileRename g_open_file_rename;
DownloadState g_downloads;
int g_run_once_counter = 0;

}  // namespace ferry::stub
