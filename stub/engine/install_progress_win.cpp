// The progress display of the Installing page: the percentage and its bar, and the name
// of the file being written. Without the page (silent runs, other pages) only the
// percentage is remembered.
#include <windows.h>
#include <commctrl.h>

#include "common/state.h"
#include "common/text.h"
#include "engine/install_progress.h"
#include "format/control_ids.h"

namespace ferry::stub {

namespace {

using format::control_id::kFileNameText;
using format::control_id::kPercentText;
constexpr size_t kShownNameLength = 30;

}  // namespace

void SetProgressPercent(int percent) {
  uint32_t value = ShownPercent(percent);
  g_wizard.last_percent = value;
  if (g_wizard.progress_page) {
    char text[16];
    FormatDecimal(text, sizeof text - 1, value, 1);
    AppendText(text, sizeof text, "%");
    SetDlgItemTextA(static_cast<HWND>(g_wizard.progress_page), kPercentText, text);
  }
  if (g_wizard.progress_bar) SendMessageA(static_cast<HWND>(g_wizard.progress_bar), PBM_SETPOS, value, 0);
}

void SetProgressFileName(const char* path) {
  if (!g_wizard.progress_page) return;
  char shown[kPath];
  CopyText(shown, sizeof shown, path);
  ShortenPath(shown, kShownNameLength);
  SetDlgItemTextA(static_cast<HWND>(g_wizard.progress_page), kFileNameText, shown);
}

}  // namespace ferry::stub
