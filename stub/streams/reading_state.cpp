// The payload reader's one state. Portable, so that natively tested code links.
#include "streams/reading_state.h"

namespace ferry::stub {

ReadingState g_reading;

}  // namespace ferry::stub
