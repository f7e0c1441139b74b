// Stand-in until downloads exist: nothing was downloaded, so nothing is left to delete.
#include "engine/downloads.h"

namespace ferry::stub {

void ReleaseDownloads() {}

}  // namespace ferry::stub
