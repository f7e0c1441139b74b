// Drains the window message queue of the UI thread without waiting, so that buttons
// such as Cancel are handled while long work (decoding, the install loop, a program
// being waited for) runs.
#pragma once
#include <windows.h>

namespace ferry::stub {

// What the layer that owns the windows adds to the pump, set while its windows exist.
struct PumpHooks {
  // Sees each message before it is dispatched (the keyboard of dialogs). Returns: true
  // when it took the message.
  bool (*take)(MSG* message) = nullptr;
  // The queue held WM_QUIT.
  void (*quit)() = nullptr;
};

// Replaces the hooks; PumpHooks{} removes them.
void SetPumpHooks(const PumpHooks& hooks);

void PumpMessages();

}  // namespace ferry::stub
