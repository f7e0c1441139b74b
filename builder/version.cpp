/*
 * Gives the version as a string literal, which callers must not free.
 */
#include "builder/version.h"

namespace ferry::builder {
const char* Version() { return "0.1.0"; }
}  // namespace ferry::builder
