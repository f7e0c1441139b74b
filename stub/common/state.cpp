// The one instance of each process-wide state struct of common/. Portable, so that
// natively tested code that reads them links.
#include "common/state.h"

namespace ferry::stub {

StartupState g_startup;
AutomationSwitches g_automation;
RunLogState g_run_log;
MessageOwners g_message_owners;

}  // namespace ferry::stub
