#include "streams/volumes.h"

namespace ferry::stub {

ReadingState g_reading;

}  // namespace ferry::stub
