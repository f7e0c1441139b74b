// Placeholder until the Installing page exists: progress goes nowhere (silent runs show
// nothing anyway).
#include "engine/install_progress.h"

namespace ferry::stub {

void SetProgressPercent(int) {}
void SetProgressFileName(const char*) {}

}  // namespace ferry::stub
