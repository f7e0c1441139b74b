// What the install loop shows while it works: the Installing page's progress bar and
// the name of the file being written. Silent runs have no page to show them on.
#pragma once
#include <cstdint>

namespace ferry::stub {

// The percentage shown for `percent`: a step's estimate can run past the end (250%
// shows as 100%).
constexpr uint32_t ShownPercent(int percent) {
  return uint32_t(percent) > 100 ? 100 : uint32_t(percent);
}

void SetProgressPercent(int percent);
void SetProgressFileName(const char* path);

}  // namespace ferry::stub
