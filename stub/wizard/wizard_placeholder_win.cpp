// Stand-ins until the restart prompt exists: it says what it would do (seen with a
// debugger or Wine's +debugstr channel) and declines.
#include <windows.h>

#include "wizard/wizard.h"

namespace ferry::stub {

int ShowRestartPrompt(void* owner) {
  (void)owner;
  OutputDebugStringA("ferry: ShowRestartPrompt: would ask to restart Windows; declining\n");
  return IDCANCEL;
}

}  // namespace ferry::stub
