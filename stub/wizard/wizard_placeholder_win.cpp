// Stand-ins for the wizard windows until they exist: each says what it would do (seen
// with a debugger or Wine's +debugstr channel) and reports the documented failure, so
// a wizard-mode run ends with exit code -1.
#include <windows.h>

#include "wizard/wizard.h"

namespace ferry::stub {

bool RegisterMainClass() {
  OutputDebugStringA("ferry: RegisterMainClass: the wizard windows are not built yet\n");
  return true;
}

bool CreateWizardWindows() {
  OutputDebugStringA("ferry: CreateWizardWindows: would open the background window and "
                     "frame; failing\n");
  return false;
}

void RunPageSequence() {
  OutputDebugStringA("ferry: RunPageSequence: would show the page sequence\n");
}

bool WizardAborted() { return false; }

int ShowRestartPrompt(void* owner) {
  (void)owner;
  OutputDebugStringA("ferry: ShowRestartPrompt: would ask to restart Windows; declining\n");
  return IDCANCEL;
}

}  // namespace ferry::stub
