// The progress display of the install loop: the window that shows it is the wizard's,
// which hands its display calls in through g_progress_display.
#include "engine/install_progress.h"

namespace ferry::stub {

ProgressDisplay g_progress_display;

void SetProgressPercent(int percent) {
  if (g_progress_display.percent) g_progress_display.percent(ShownPercent(percent));
}

void SetProgressFileName(const char* path) {
  if (g_progress_display.file_name) g_progress_display.file_name(path);
}

}  // namespace ferry::stub
