// The installation's one state. Portable, so that natively tested code links.
#include "engine/install_state.h"

namespace ferry::stub {

InstallState g_install;

}  // namespace ferry::stub
