// The message box of the message service.
#include <windows.h>

#include "package/variants.h"

namespace ferry::stub {

int PlatformMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

}  // namespace ferry::stub
