// The Package's one state. Portable, so that natively tested code links.
#include "package/package_state.h"

namespace ferry::stub {

LoadedPackage g_package;
CurrentVariant g_current;

}  // namespace ferry::stub
