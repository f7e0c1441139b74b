// The two top-level windows of the wizard: the background window (the main window of
// class "OrlenClass") and the frame dialog that holds the panes, the page and the
// button bar.
#include <windows.h>

#include <cstring>

#include "engine/install_state.h"
#include "format/setup_header.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "wizard/background.h"
#include "wizard/windows_win.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {

namespace sh = format::setup_header;

namespace {

// Builds the wizard's windows and routes close, minimise and activation messages between them.
// RegisterMainClass has to succeed before CreateWizardWindows, which creates the background and
// then the frame dialog; the frame's WM_INITDIALOG runs SetUpFrame, which creates the panes and
// the button bar. The procedures meet in g_message_owners and g_wizard, whose handles are null
// until each window exists, so handlers test them first. Leaving the wizard ends in page_result
// being kExit, which this function reports to the install through g_install.user_left.
bool UserLeft() { return g_wizard.page_result == PageResult::kExit; }

constexpr DWORD kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void SetUpFrame(HWND frame) {
  // Stored first, because CreateDialogParamA has not returned yet and Frame() must already work
  // while the panes are created.
  g_message_owners.frame_dialog = frame;
  // In windowed mode these values stand: the background's client area was made exactly this size,
  // so the frame fills it from (0, 0).
  int32_t x = 0, y = 0, width = FrameWidth(), height = FrameHeight();
  if (FullScreenMode()) {
    // The frame's outer size for the client size it must have, from its real styles.
    RECT outer = {0, 0, width, height};
    AdjustWindowRectEx(&outer, DWORD(GetWindowLongPtrA(frame, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrA(frame, GWL_EXSTYLE)));
    width = outer.right - outer.left;
    height = outer.bottom - outer.top;
    RECT background;
    GetWindowRect(BackgroundWindow(), &background);
    FramePlace(g_wizard.centre_x, g_wizard.centre_y, background.right - background.left,
               background.bottom - background.top, width, height, &x, &y);
  }
  SetWindowPos(frame, nullptr, x, y, width, height, SWP_NOZORDER);
  LOGFONTA font;
  std::memcpy(&font, SetupRecordBytes() + sh::kFont, sizeof font);
  // A face name that fills all its bytes in the record would otherwise reach GDI without an end.
  font.lfFaceName[LF_FACESIZE - 1] = '\0';
  font.lfHeight = Scaled(font.lfHeight);
  ApplyLanguageFont(&font);
  // Made after the language has had its say on face and charset, and before the panes, so that it
  // exists while they initialise.
  g_wizard_gdi.font.reset(CreateFontIndirectA(&font));
  g_wizard.banner_pane = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kDialogPane), frame,
                                            BannerPaneProc, 0);
  g_wizard.side_pane = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kDialogPane), frame,
                                          SidePaneProc, 0);
  g_wizard.button_bar = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kDialogChild), frame,
                                           ButtonBarProc, 0);
  // Posted, so it arrives once creation is over; it draws the frame's title bar as active.
  PostMessageA(frame, WM_NCACTIVATE, TRUE, 0);
}

// The close command: Exit through the button bar when it exists.
void CloseCommand() {
  if (g_wizard.button_bar) {
    PostMessageA(static_cast<HWND>(g_wizard.button_bar), WM_COMMAND, IDCANCEL, 0);
  } else {
    // With no button bar there is nothing to take the command, so the exit is recorded directly.
    g_wizard.page_result = PageResult::kExit;
  }
}

// The background window's rectangle and style for the SetupHeader's mode.
void BackgroundGeometry(RECT* rect, DWORD* style) {
  uint32_t flags = SetupU32(sh::kFlags);
  int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
  if (flags & sh::kFullScreen) {
    *rect = RECT{0, 0, screen_width, screen_height};
    *style = (flags & sh::kOverlappedWindow) ? WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN
                                             : WS_POPUP | WS_CLIPCHILDREN;
    // Maximized counts only in full-screen mode; the windowed branch below ignores it.
    if (flags & sh::kMaximized) *style |= WS_MAXIMIZE;
    return;
  }
  *rect = RECT{0, 0, FrameWidth(), FrameHeight()};
  // Left and top go negative here: with 8-pixel borders and a 31-pixel top, {0, 0, 500, 400}
  // becomes {-8, -31, 508, 408}, an outer size of 516 x 439.
  AdjustWindowRectEx(rect, kWindowedStyle, FALSE, 0);
  // The shift centres the outer size, but moves the adjusted rectangle, whose client
  // area starts at (0, 0): the client area's top-left corner lands on (dx, dy).
  int32_t dx = 0, dy = 0;
  WindowShift(screen_width, screen_height, rect->right - rect->left, rect->bottom - rect->top,
              &dx, &dy);
  OffsetRect(rect, dx, dy);
  *style = kWindowedStyle;
}

// Never below 96, so layouts are enlarged but not shrunk: 72 gives 96, 144 stays 144. Without a
// screen DC it is 96 too.
int ScreenDpi() {
  UniqueScreenDc screen(GetDC(nullptr));
  int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
  return dpi > 96 ? dpi : 96;
}

}  // namespace

WizardGdi g_wizard_gdi;

HINSTANCE Instance() { return static_cast<HINSTANCE>(g_startup.instance); }
HWND Frame() { return static_cast<HWND>(g_message_owners.frame_dialog); }
HWND BackgroundWindow() { return static_cast<HWND>(g_message_owners.background_window); }
bool FullScreenMode() { return SetupFlag(sh::kFullScreen); }
// The SetupHeader holds these lengths unscaled; callers get screen pixels and must not scale them
// again.
int32_t FrameWidth() { return Scaled(int32_t(SetupU32(sh::kFrameWidth))); }
int32_t FrameHeight() { return Scaled(int32_t(SetupU32(sh::kFrameHeight))); }
int32_t ButtonBarHeight() { return Scaled(int32_t(SetupU32(sh::kButtonBarHeight))); }

bool CurrentLayout(PageLayoutView* out) {
  // Before the first page the kind is -1, which has no layout: *out gets the defaults.
  return ReadPageLayout(uint32_t(g_wizard.current_page_kind), out);
}

bool RegisterMainClass() {
  WNDCLASSA window_class = {};
  // A change of size repaints the whole window, not just the newly exposed strip.
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = BackgroundProc;
  window_class.hInstance = Instance();
  window_class.hIcon = LoadIconA(Instance(), MAKEINTRESOURCEA(kIconMain));
  window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  // Nothing is erased before painting, which avoids flicker; in full-screen mode WM_PAINT draws
  // the background.
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  window_class.lpszClassName = "OrlenClass";
  return RegisterClassA(&window_class) != 0;
}

// Returns: false when either window cannot be created, with both handles null again.
bool CreateWizardWindows() {
  g_wizard.dpi = ScreenDpi();
  RECT rect;
  DWORD style;
  BackgroundGeometry(&rect, &style);
  HWND background = CreateWindowExA(0, "OrlenClass", MessageText(msg::kCaption), style, rect.left,
                                    rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                    nullptr, nullptr, Instance(), nullptr);
  if (!background) return false;
  // Must be set, like the centre below, before the frame is created: SetUpFrame runs inside
  // CreateDialogParamA and reads them to place the frame.
  g_message_owners.background_window = background;
  g_wizard.centre_x = GetSystemMetrics(SM_CXSCREEN) / 2;
  g_wizard.centre_y = GetSystemMetrics(SM_CYSCREEN) / 2;
  int resource = FullScreenMode() ? kDialogFrame : kDialogChild;
  if (!CreateDialogParamA(Instance(), MAKEINTRESOURCEA(resource), background, FrameProc, 0)) {
    DestroyWindow(background);
    g_message_owners.background_window = nullptr;
    g_message_owners.frame_dialog = nullptr;
    return false;
  }
  // Hooked only now that both windows exist, since the hooks look for the frame and its dialogs.
  HookWizardIntoPump();
  g_install.user_left = UserLeft;
  ShowWindow(background, SW_SHOWNORMAL);
  // Paints at once instead of waiting for the pump to reach WM_PAINT.
  UpdateWindow(background);
  return true;
}

LRESULT CALLBACK BackgroundProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT:
      // A windowed or minimised background leaves WM_PAINT to DefWindowProcA, which validates the
      // region so that the message does not repeat.
      if (FullScreenMode() && !IsIconic(window)) {
        PaintBackground(window);
        return 0;
      }
      break;
    case WM_ACTIVATEAPP:
      // w is TRUE or FALSE for the whole application, so the frame's title bar follows it even
      // when the background has the activation.
      if (Frame()) PostMessageA(Frame(), WM_NCACTIVATE, w, 0);
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of w itself, so they are masked off before comparing.
      // Returning 0 keeps DefWindowProcA from turning the command into WM_CLOSE, which would
      // destroy the window at once.
      if ((w & 0xFFF0) == SC_CLOSE) {
        CloseCommand();
        return 0;
      }
      if (((w & 0xFFF0) == SC_MAXIMIZE || (w & 0xFFF0) == SC_RESTORE) && Frame()) {
        ShowWindow(Frame(), SW_SHOWNORMAL);
      }
      break;
    case WM_NCDESTROY:
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, w, l);
}

INT_PTR CALLBACK FrameProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG:
      SetUpFrame(dialog);
      return TRUE;
    case WM_COMMAND:
      // The button bar handles all commands, so those reaching the frame are passed on unchanged.
      if (g_wizard.button_bar) PostMessageA(static_cast<HWND>(g_wizard.button_bar), WM_COMMAND, w, l);
      break;
    case WM_SYSCOMMAND:
      // Minimising the frame minimises the background instead, so the wizard goes down as one.
      if ((w & 0xFFF0) == SC_MINIMIZE) ShowWindow(BackgroundWindow(), SW_MINIMIZE);
      if ((w & 0xFFF0) == SC_CLOSE) {
        if (g_wizard.button_bar) {
          CloseCommand();
          // A dialog procedure hands back a message's result through DWLP_MSGRESULT; TRUE then
          // stops the default close.
          SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
          return TRUE;
        }
        g_wizard.page_result = PageResult::kExit;
      }
      break;
    case WM_NCDESTROY:
      // WM_NCDESTROY comes after the frame's child windows are destroyed, so none of them still
      // draws with the font.
      g_wizard_gdi.font.reset();
      break;
    default:
      break;
  }
  return HandleCommonMessage(dialog, message, w, l);
}

}  // namespace ferry::stub
