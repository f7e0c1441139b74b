#include "common/registry_win.h"

#include "common/state.h"

namespace ferry::stub {
namespace {

// Kept open until the process ends, like the predefined roots it stands in for.
HKEY g_user_classes = nullptr;

HKEY UserClasses() {
  if (!g_user_classes &&
      RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Classes", &g_user_classes) != ERROR_SUCCESS) {
    g_user_classes = nullptr;
  }
  return g_user_classes ? g_user_classes : HKEY_CURRENT_USER;
}

}  // namespace

HKEY RootKeyOfCode(uint32_t code) {
  bool per_user = g_startup.per_user;
  switch (code) {
    case 0: return per_user ? UserClasses() : HKEY_CLASSES_ROOT;
    case 2: return per_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    case 3: return HKEY_USERS;
    default: return HKEY_CURRENT_USER;
  }
}

}  // namespace ferry::stub
