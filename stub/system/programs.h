// The programs a Variant runs at fixed moments (FileTable entries with an event code).
#pragma once

namespace ferry::stub {

enum ProgramEvent : int {
  kEventAfterInstall = 1,
  kEventEndPage = 2,
  kEventAfterWizard = 3,
  kEventLaunch = 4,  // gated by the launch choice
};

// Which program entries of an event run.
enum EntryFilter : int {
  kAllEntries = 0,
  kRunEntriesOnly = 1,   // programs to run, not documents to view
  kViewEntriesOnly = 2,  // documents to view (the End page's view button)
};

// Runs the current Variant's entries of `event` that `filter` lets through;
// `post_restart` for the run after a restart.
void RunProgramEntries(ProgramEvent event, EntryFilter filter, bool post_restart);

}  // namespace ferry::stub
