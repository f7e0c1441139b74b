/*
 * Picks the system services at each call: the override while one is set, else the platform's. The
 * override is borrowed, not freed.
 */
#include "paths/system_access.h"

namespace ferry::stub {
namespace {
SystemAccess* g_access_override = nullptr;
}  // namespace

SystemAccess& ActiveSystemAccess() {
  return g_access_override != nullptr ? *g_access_override : PlatformSystemAccess();
}

void SetSystemAccess(SystemAccess* access) { g_access_override = access; }

}  // namespace ferry::stub
