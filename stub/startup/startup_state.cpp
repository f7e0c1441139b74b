// The process-wide start-up state, defined in portable code so that natively tested
// code that reads it links.
#include "startup/startup.h"

namespace ferry::stub {

StartupState g_startup;

}  // namespace ferry::stub
