/*
 * Shows the uninstaller's question, progress and result with plain Win32 calls on the calling
 * thread. The two message boxes block until answered, while the progress window has no message
 * loop of its own: its constructor and each Advance drain the queue, so it repaints only as often
 * as the work reports an item. If the window or its bar cannot be created, the handles stay null
 * and the removal can go on without them.
 */
#include "uninstaller/dialogs_win.h"

#include <commctrl.h>

#include "common/system_library_win.h"

namespace ferry::uninstaller {

namespace {

constexpr char kClassName[] = "FerryUninstallProgress";
constexpr int kWidth = 420, kHeight = 130;

// The progress bar's class comes from comctl32, loaded from the system folder: this
// program runs from the temporary folder, where a planted comctl32.dll must not load.
bool RegisterProgressBarClass() {
  static bool registered = false;
  if (registered) return true;
  HMODULE comctl = stub::LoadSystemLibrary("comctl32.dll");
  if (!comctl) return false;
  using InitCommonControlsFn = void(WINAPI*)();
  auto init = reinterpret_cast<InitCommonControlsFn>(
      reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControls")));
  if (init) init();
  // Only success is remembered, so a failed attempt is tried again. The library is never freed,
  // because the bar's window procedure lives in it.
  return registered = init != nullptr;
}

bool RegisterWindowClass() {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  // The class outlives the window, so a second ProgressWindow finds it already registered.
  return RegisterClassA(&window_class) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

bool AskToRemove(const char* title, const char* question) {
  // A box that fails to open returns 0, which counts as No.
  return MessageBoxA(nullptr, question, title, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) ==
         IDYES;
}

ProgressWindow::ProgressWindow(const char* title, const char* text, uint32_t total)
    : total_(total) {
  if (!RegisterWindowClass()) return;
  int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  // Without WS_SYSMENU the caption has no close button.
  window_ = CreateWindowExA(WS_EX_DLGMODALFRAME, kClassName, title, WS_POPUP | WS_CAPTION, x, y,
                            kWidth, kHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window_) return;
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HWND label = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE, 16, 14, kWidth - 40, 36,
                               window_, nullptr, nullptr, nullptr);
  if (label) SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (RegisterProgressBarClass()) {
    bar_ = CreateWindowExA(0, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 16, 56,
                           kWidth - 40, 18, window_, nullptr, nullptr, nullptr);
  }
  // A total of 0 becomes a range of 0 to 1, so the bar keeps a valid length.
  if (bar_) SendMessageA(bar_, PBM_SETRANGE32, 0, total_ ? total_ : 1);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  PumpMessages();
}

ProgressWindow::~ProgressWindow() {
  // Destroying the parent also destroys the label and the bar.
  if (window_) DestroyWindow(window_);
}

void ProgressWindow::Advance() {
  ++done_;
  if (bar_) SendMessageA(bar_, PBM_SETPOS, done_, 0);
  PumpMessages();
}

void ShowResult(HWND owner, const char* title, const char* text, bool warning) {
  MessageBoxA(owner, text, title, MB_OK | MB_SETFOREGROUND |
                                      (warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

}  // namespace ferry::uninstaller
