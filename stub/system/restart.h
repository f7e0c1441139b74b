// Whether Windows must restart to finish the installation: a file is replaced only at
// the next restart (the engine), or the End page has a restart text (the wizard, which
// also clears it after an install error). Programs of the restart filter follow it, and
// start-up offers the restart when it is set.
#pragma once

namespace ferry::stub {

struct RestartState {
  bool needed = false;
};

extern RestartState g_restart;

}  // namespace ferry::stub
