// Makes a window on the display and ends: exit 0 when the window could be made, 1 when
// not. The first window of a display makes Wine start its desktop process and wait for
// it a limited time; the harness runs this before a display's tests until it succeeds,
// so that no program under test is the one that waits.
#include <windows.h>

int main() {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) return 1;
  DestroyWindow(window);
  return 0;
}
