// The restart state's one instance. Portable, so that natively tested code links.
#include "system/restart.h"

namespace ferry::stub {

RestartState g_restart;

}  // namespace ferry::stub
