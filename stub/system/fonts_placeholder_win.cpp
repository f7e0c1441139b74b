// Placeholder until fonts are registered: the file is written like any other, and no
// font resource or Fonts registry value is added or removed.
#include "system/fonts.h"

namespace ferry::stub {

void InstallFont(const char*) {}
void RemoveFont(const char*) {}

}  // namespace ferry::stub
