// Stand-in until the program entries are run: says which event it would handle.
#include <windows.h>

#include "system/programs.h"

namespace ferry::stub {

void RunProgramEntries(int event, bool run_entries_only, bool post_restart) {
  char line[128];
  wsprintfA(line, "ferry: RunProgramEntries: event %d%s%s not run yet\n", event,
            run_entries_only ? ", run entries only" : "", post_restart ? ", after restart" : "");
  OutputDebugStringA(line);
}

}  // namespace ferry::stub
