// The frame's banner pane, side pane and button bar, and the procedure every page
// starts from: their colours, pictures and 3D lines come from the page's layout.
#include <windows.h>

#include "format/page_layout.h"
#include "format/setup_header.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "wizard/windows_win.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {

namespace pl = format::page_layout;
namespace sh = format::setup_header;

namespace {

// Gives the wizard's panes, button bar and pages their look as one page follows another. The
// dialog procedures handle set-up at WM_INITDIALOG, answer colour messages with a brush kept in
// g_wizard_gdi, drop brushes and window handles at WM_NCDESTROY, and pass what they leave to
// HandleCommonMessage. Panes and pages look up the current layout at every message, so they follow
// the page being shown, while the button bar reads the setup header. The bar and the page make
// their own brushes at set-up; the pane procedure only uses and releases its brush.
constexpr int kLineWidth = 2;

// WM_CTLCOLOREDIT is left out because CommonPageProc answers it with a separate brush. Read-only
// and disabled edit controls send WM_CTLCOLORSTATIC, so they get the page's colour instead.
bool IsColourMessage(UINT message) {
  return message == WM_CTLCOLORMSGBOX || message == WM_CTLCOLORBTN ||
         message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC;
}

// Colours a control or the dialog itself: text and background unless the default, and
// the brush. Returns: the brush as a dialog procedure answers.
INT_PTR Colour(WPARAM dc, uint32_t text, uint32_t background, const KeptGdi& brush) {
  if (text != kSystemColour) SetTextColor(reinterpret_cast<HDC>(dc), text);
  if (background != kSystemColour) SetBkColor(reinterpret_cast<HDC>(dc), background);
  // For these messages a dialog procedure returns the brush handle itself rather than TRUE. A null
  // handle becomes 0, which leaves the colours to Windows.
  return reinterpret_cast<INT_PTR>(brush.get());
}

Rect ClientOf(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return Rect{r.left, r.top, r.right, r.bottom};
}

RECT ToRect(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// A pane's picture (by 1-based SideBitmaps index), placed by `place`, and its line.
void PaintPane(HWND pane, uint32_t picture_index, const RECT* line, uint32_t colour, bool frame,
               Rect (*place)(uint32_t, const Rect&, int32_t, int32_t), uint32_t flags) {
  PAINTSTRUCT paint;
  // BeginPaint and EndPaint run even when there is nothing to draw: they validate the window, and
  // without that Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(pane, &paint);
  DibView picture;
  // An unreadable picture falls through to the branch below, so the pane still gets its line.
  if (dc && picture_index != 0 && SidePicture(g_package.side_bitmaps, picture_index, &picture)) {
    RECT where = ToRect(place(flags, ClientOf(pane), Scaled(picture.width), Scaled(picture.rows())));
    DrawPaneDecor(dc, &picture, &where, line, colour, frame);
  } else if (dc && line) {
    DrawPaneDecor(dc, nullptr, nullptr, line, colour, false);
  }
  EndPaint(pane, &paint);
}

void PaintBanner(HWND pane, const PageLayoutView& layout) {
  RECT line = ToRect(ClientOf(pane));
  // The line lies along the bottom edge: in a pane 60 pixels high it covers rows 58 and 59.
  line.top = line.bottom - kLineWidth;
  bool has_line = layout.flags & pl::kBannerSeparator;
  PaintPane(pane, layout.banner_picture, has_line ? &line : nullptr, layout.banner_colour,
            layout.flags & pl::kBannerPictureFrame, BannerPictureRect, layout.flags);
}

void PaintSide(HWND pane, const PageLayoutView& layout) {
  RECT line = ToRect(ClientOf(pane));
  line.left = line.right - kLineWidth;
  bool has_line = layout.flags & pl::kSideSeparator;
  PaintPane(pane, layout.side_picture, has_line ? &line : nullptr, layout.side_colour,
            layout.flags & pl::kSidePictureFrame, SidePictureRect, layout.flags);
}

void SetUpButtonBar(HWND bar) {
  uint32_t colour = SetupU32(sh::kButtonBarColor);
  // With the default colour no brush is made; ButtonBarProc tests the same condition before it
  // answers with this brush.
  if (colour != kSystemColour) g_wizard_gdi.bar_brush.reset(CreateSolidBrush(colour));
  CreateControls(bar, SetupU32(sh::kButtonBarControlCount), ButtonBarControls(), colour,
                 kSystemColour);
  SetDlgItemTextA(bar, kBackButton, MessageText(format::variant_table::kGroupButtons, 0));
  SetDlgItemTextA(bar, kNextButton, MessageText(format::variant_table::kGroupButtons, 1));
  SetDlgItemTextA(bar, kExitButton, MessageText(format::variant_table::kGroupButtons, 2));
  // Must follow the three captions, since the buttons are widened to fit the text they hold.
  FitButtonCaptions(bar);
  SetWindowPos(bar, nullptr, 0, FrameHeight() - ButtonBarHeight(), FrameWidth(), ButtonBarHeight(),
               SWP_NOZORDER);
}

void PaintButtonBar(HWND bar) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(bar, &paint);
  RECT line = ToRect(ClientOf(bar));
  line.bottom = line.top + kLineWidth;
  if (dc) DrawPaneDecor(dc, nullptr, nullptr, &line, SetupU32(sh::kButtonBarColor), false);
  EndPaint(bar, &paint);
}

void SetUpPageWindow(HWND page, const PageLayoutView& layout) {
  // Both brushes exist before the controls that will ask for them. A default colour still yields a
  // system brush, so a layout that sets only the text colour has one to return.
  g_wizard_gdi.page_brush.reset(PaneBrush(layout.page_colour, COLOR_BTNFACE));
  g_wizard_gdi.edit_brush.reset(PaneBrush(layout.edit_colour, COLOR_WINDOW));
  g_wizard.page_proc_window = page;
  CreateControls(page, layout.page_count, layout.page_controls, layout.page_colour,
                 layout.edit_colour);
  // The page fills what the panes and the bar leave. In a frame of 500 by 400 with a side pane of
  // 100, a banner of 60 and a bar of 50, it sits at (100, 60) and measures 400 by 290.
  int32_t side = Scaled(layout.side_width), banner = Scaled(layout.banner_height);
  SetWindowPos(page, nullptr, side, banner, FrameWidth() - side,
               FrameHeight() - ButtonBarHeight() - banner, SWP_NOZORDER);
}

}  // namespace

// The banner pane and the side pane: a picture, a 3D line, and colours from the layout
// of the page being shown.
INT_PTR PaneProc(HWND dialog, UINT message, WPARAM w, LPARAM l, bool banner) {
  PageLayoutView layout;
  bool has_layout = CurrentLayout(&layout);
  // Only the banner has a text colour in the layout; the side pane keeps the system's.
  uint32_t text = banner ? layout.banner_text_colour : kSystemColour;
  uint32_t background = banner ? layout.banner_colour : layout.side_colour;
  KeptGdi& brush = banner ? g_wizard_gdi.banner_brush : g_wizard_gdi.side_brush;
  if (message == WM_INITDIALOG) {
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
  }
  if (message == WM_PAINT && has_layout) {
    if (banner) PaintBanner(dialog, layout);
    else PaintSide(dialog, layout);
    return TRUE;
  }
  // With both colours at their default the message goes on to HandleCommonMessage, whose 0 lets
  // Windows use its own.
  if (IsColourMessage(message) && has_layout &&
      !(text == kSystemColour && background == kSystemColour)) {
    return Colour(w, text, background, brush);
  }
  // WM_NCDESTROY comes after the child windows are gone, so no control can still ask for the
  // brush.
  if (message == WM_NCDESTROY) {
    brush.reset();
    (banner ? g_wizard.banner_pane : g_wizard.side_pane) = nullptr;
  }
  return HandleCommonMessage(dialog, message, w, l);
}

INT_PTR CALLBACK BannerPaneProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  return PaneProc(dialog, message, w, l, true);
}

INT_PTR CALLBACK SidePaneProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  return PaneProc(dialog, message, w, l, false);
}

INT_PTR CALLBACK ButtonBarProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  uint32_t colour = SetupU32(sh::kButtonBarColor);
  switch (message) {
    case WM_INITDIALOG:
      SetUpButtonBar(dialog);
      return TRUE;
    case WM_PAINT:
      // Without a separator the bar has nothing of its own to draw, and Windows' default handling
      // validates it.
      if (!SetupOption(sh::kButtonBarSeparator)) break;
      PaintButtonBar(dialog);
      return TRUE;
    case WM_COMMAND:
      return ButtonCommand(dialog, w, l);
    case WM_NCDESTROY:
      g_wizard_gdi.bar_brush.reset();
      g_wizard.button_bar = nullptr;
      break;
    default:
      if (IsColourMessage(message) && colour != kSystemColour) {
        return Colour(w, kSystemColour, colour, g_wizard_gdi.bar_brush);
      }
      break;
  }
  return HandleCommonMessage(dialog, message, w, l);
}

INT_PTR CommonPageProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  PageLayoutView layout;
  bool has_layout = CurrentLayout(&layout);
  if (message == WM_INITDIALOG) {
    SetUpPageWindow(dialog, layout);
    return TRUE;
  }
  if (IsColourMessage(message) && has_layout &&
      !(layout.page_colour == kSystemColour && layout.text_colour == kSystemColour)) {
    return Colour(w, layout.text_colour, layout.page_colour, g_wizard_gdi.page_brush);
  }
  // Edit controls share the page's text colour but have their own background and brush.
  if (message == WM_CTLCOLOREDIT && has_layout &&
      !(layout.edit_colour == kSystemColour && layout.text_colour == kSystemColour)) {
    return Colour(w, layout.text_colour, layout.edit_colour, g_wizard_gdi.edit_brush);
  }
  if (message == WM_NCDESTROY) {
    g_wizard_gdi.page_brush.reset();
    g_wizard_gdi.edit_brush.reset();
    g_wizard.page_proc_window = nullptr;
  }
  return HandleCommonMessage(dialog, message, w, l);
}

}  // namespace ferry::stub
