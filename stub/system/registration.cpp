/*
 * Picks the registration method from the path's ending alone, ignoring case; the file is not
 * opened.
 */
#include "system/registration.h"

#include <cstring>

#include "common/text.h"

namespace ferry::stub {

RegistrationKind RegistrationKindOf(const char* path) {
  // A bare ".reg" has four characters, so it counts as a DLL.
  if (std::strlen(path) <= 4) return RegistrationKind::kDll;
  if (EndsWithIgnoringCase(path, ".reg")) return RegistrationKind::kRegFile;
  if (EndsWithIgnoringCase(path, ".tlb")) return RegistrationKind::kTypeLibrary;
  return RegistrationKind::kDll;
}

}  // namespace ferry::stub
