// Stand-in until the program entries are run: says which event it would handle.
#include <windows.h>

#include "system/programs.h"

namespace ferry::stub {

void RunProgramEntries(ProgramEvent event, EntryFilter filter, bool post_restart) {
  static const char* const kFilters[] = {"", ", run entries only", ", view entries only"};
  char line[128];
  wsprintfA(line, "ferry: RunProgramEntries: event %d%s%s not run yet\n", int(event),
            kFilters[filter], post_restart ? ", after restart" : "");
  OutputDebugStringA(line);
}

}  // namespace ferry::stub
