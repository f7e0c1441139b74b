// The programs a Variant runs at fixed moments (FileTable entries with an event code):
// run entries start the file as a program, view entries open it with the program
// associated with its extension.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::stub {

enum ProgramEvent : int {
  kEventAfterInstall = 1,
  kEventEndPage = 2,
  kEventAfterWizard = 3,
  kEventLaunch = 4,  // run entries: gated by the launch choice; view entries: the view button
};

// Which program entries of an event run.
enum EntryFilter : int {
  kAllEntries = 0,
  kRunEntriesOnly = 1,   // programs to run, not documents to view
  kViewEntriesOnly = 2,  // documents to view (the End page's view button)
};

// Runs the current Variant's entries of `event` that `filter` lets through, in table
// order; `post_restart` for the run after a restart. Nothing in preview mode.
void RunProgramEntries(ProgramEvent event, EntryFilter filter, bool post_restart);

// Returns: whether the current Variant has entries of `event` that `filter` lets
// through now (before any restart).
bool HasProgramEntries(ProgramEvent event, EntryFilter filter);

// Starts `program` with `arguments` (may be empty); with `wait`, returns only once it
// has ended, while messages sent to the installer's windows are still delivered.
// Returns: whether the process was created.
bool RunProgram(const char* program, const char* arguments, bool wait);

// --- Portable helpers ----------------------------------------------------------------

// Whether an entry with `flags` runs at `event` under `filter`: its event code matches,
// its kind passes the filter, and the restart filter lets it through (`restart_pending`:
// a restart is needed to finish the installation).
bool ProgramEntrySelected(uint32_t flags, ProgramEvent event, EntryFilter filter,
                          bool post_restart, bool restart_pending);

// "program arguments", or the program alone when `arguments` is empty.
// Returns: false (out empty) when it does not fit `capacity`.
bool BuildCommandLine(char* out, size_t capacity, const char* program, const char* arguments);

// The extension a view entry's file is opened by: from the last dot of its file name,
// the dot included; "." when the name has none.
const char* ViewExtension(const char* path);

}  // namespace ferry::stub
