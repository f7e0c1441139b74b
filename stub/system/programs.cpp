// Which program entries run when, and how their command lines are put together.
#include "system/programs.h"

#include <cstring>

#include "common/text.h"
#include "format/file_table.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

bool KindPasses(uint32_t flags, EntryFilter filter) {
  bool view = (flags & ft::kView) != 0;
  if (filter == kRunEntriesOnly) return !view;
  if (filter == kViewEntriesOnly) return view;
  return true;
}

// Entries of events 1 and 2 marked "after restart" wait for the run after a pending
// restart; the run after the restart starts only those. Event 3 and the launch's run
// entries wait for the restart when one is pending. The view button always opens.
bool RestartLets(uint32_t flags, ProgramEvent event, bool post_restart, bool restart_pending) {
  bool held_back = (flags & ft::kAfterRestart) != 0;
  if (event == kEventAfterInstall || event == kEventEndPage) {
    return post_restart ? held_back : !(restart_pending && held_back);
  }
  if (event == kEventLaunch && (flags & ft::kView)) return true;
  return post_restart || !restart_pending;
}

}  // namespace

bool ProgramEntrySelected(uint32_t flags, ProgramEvent event, EntryFilter filter,
                          bool post_restart, bool restart_pending) {
  if (((flags & ft::kEventMask) >> ft::kEventShift) != uint32_t(event)) return false;
  return KindPasses(flags, filter) && RestartLets(flags, event, post_restart, restart_pending);
}

bool BuildCommandLine(char* out, size_t capacity, const char* program, const char* arguments) {
  const char* parts[] = {program, " ", arguments};
  return JoinText(out, capacity, parts, arguments[0] ? 3 : 1);
}

const char* ViewExtension(const char* path) {
  const char* dot = std::strrchr(BaseName(path), '.');
  return dot ? dot : ".";
}

}  // namespace ferry::stub
