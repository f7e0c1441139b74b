// The button bar's buttons widened to fit their captions (button_row.h): a translated
// caption ("インストール(&I)") can be wider than the 75 pixels a layout gives a button.
#include <windows.h>

#include "format/page_layout.h"
#include "format/setup_header.h"
#include "package/setup_header.h"
#include "wizard/button_row.h"
#include "wizard/windows_win.h"

namespace ferry::stub {

namespace pl = format::page_layout;
namespace sh = format::setup_header;

namespace {

constexpr int kBarButtons = 3;
constexpr int32_t kCaptionMargin = 8;  // each side, at 96 DPI

bool IsBarButton(const pl::ControlRecord& c) {
  return c.kind == pl::kPushButton &&
         (c.id == kBackButton || c.id == kNextButton || c.id == kExitButton);
}

// The width button `id`'s caption is drawn in, with its font, the mnemonic's & left out.
// Measured in UTF-16, as the button draws it: an A function of GDI would read the text
// in the code page of the font's charset, not in the one the caption was set in.
int32_t CaptionWidth(HDC dc, HWND bar, int id) {
  char caption[256] = {};
  GetDlgItemTextA(bar, id, caption, sizeof caption);
  HWND button = GetDlgItem(bar, id);
  wchar_t wide[256] = {};
  int length = MultiByteToWideChar(CP_ACP, 0, caption, -1, wide, 256) - 1;
  if (length < 0) length = 0;
  int shown = 0;
  for (int i = 0; i < length; ++i) {
    if (wide[i] == L'&' && i + 1 < length) ++i;  // "&&" shows one
    wide[shown++] = wide[i];
  }
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(button, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE extent = {0, 0};
  GetTextExtentPoint32W(dc, wide, shown, &extent);
  if (old) SelectObject(dc, old);
  return extent.cx + 2 * Scaled(kCaptionMargin);
}

void MoveHorizontally(HWND button, HWND bar, int32_t left, int32_t right) {
  RECT now;
  GetWindowRect(button, &now);
  POINT corners[2] = {{now.left, now.top}, {now.right, now.bottom}};
  ScreenToClient(bar, &corners[0]);
  ScreenToClient(bar, &corners[1]);
  now = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  if (now.left == left && now.right == right) return;
  SetWindowPos(button, nullptr, left, now.top, right - left, now.bottom - now.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void FitButtonCaptions(HWND bar) {
  if (!bar) return;
  uint32_t count = SetupU32(sh::kButtonBarControlCount);
  const uint8_t* first = ButtonBarControls();
  ButtonSlot slots[kBarButtons];
  HWND buttons[kBarButtons];
  int used = 0;
  UniqueScreenDc dc(GetDC(nullptr));
  for (uint32_t i = 0; i < count && used < kBarButtons; ++i) {
    pl::ControlRecord c;
    if (!ControlAt(first, count, i, &c) || !IsBarButton(c)) continue;
    HWND button = GetDlgItem(bar, c.id);
    if (!button) continue;
    slots[used].home_left = Scaled(c.left);
    slots[used].home_right = Scaled(c.right);
    slots[used].needed = CaptionWidth(dc.get(), bar, c.id);
    buttons[used++] = button;
  }
  FitButtonRow(slots, used);
  for (int i = 0; i < used; ++i) MoveHorizontally(buttons[i], bar, slots[i].left, slots[i].right);
}

}  // namespace ferry::stub
