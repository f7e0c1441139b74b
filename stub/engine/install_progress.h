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

// Where the progress goes: set by the Installing page while it exists (wizard/), null
// while there is no page to show it on (silent runs, other pages).
struct ProgressDisplay {
  void (*percent)(uint32_t shown_percent) = nullptr;
  void (*file_name)(const char* path) = nullptr;
};

extern ProgressDisplay g_progress_display;

void SetProgressPercent(int percent);
void SetProgressFileName(const char* path);

}  // namespace ferry::stub
