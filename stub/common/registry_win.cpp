/*
 * Turns a package's root code into a root key and access bits, which OpenKeyOfCode joins in one
 * registry call. One part of the code picks the root, which g_startup.per_user may redirect, and
 * format::kRootView64 picks the view.
 */
#include "common/registry_win.h"

#include "common/state.h"

namespace ferry::stub {
namespace {

// Kept open until the process ends, like the predefined roots it stands in for.
HKEY g_user_classes = nullptr;

HKEY UserClasses() {
  // A failure leaves null, so this call falls back to HKEY_CURRENT_USER and the next one tries
  // again.
  if (!g_user_classes &&
      RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Classes", &g_user_classes) != ERROR_SUCCESS) {
    g_user_classes = nullptr;
  }
  return g_user_classes ? g_user_classes : HKEY_CURRENT_USER;
}

}  // namespace

HKEY RootKeyOfCode(uint32_t code) {
  bool per_user = g_startup.per_user;
  switch (code & format::kRootKeyMask) {
    case format::kRootClasses: return per_user ? UserClasses() : HKEY_CLASSES_ROOT;
    case format::kRootLocalMachine: return per_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    case format::kRootUsers: return HKEY_USERS;
    default: return HKEY_CURRENT_USER;
  }
}

uint32_t ProductMachineRoot() {
  return kMachineRoot | (g_startup.view64 ? format::kRootView64 : 0);
}

REGSAM ViewAccess(uint32_t code) {
  return (code & format::kRootView64) ? KEY_WOW64_64KEY : 0;
}

LONG OpenKeyOfCode(uint32_t code, const char* path, REGSAM access, bool create, HKEY* key) {
  HKEY root = RootKeyOfCode(code);
  // The root key does not carry the view, so the view has to go in with the access bits.
  access |= ViewAccess(code);
  if (create)
    return RegCreateKeyExA(root, path, 0, nullptr, 0, access, nullptr, key, nullptr);
  return RegOpenKeyExA(root, path, 0, access, key);
}

}  // namespace ferry::stub
