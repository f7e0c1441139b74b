// The programs a Variant runs at fixed moments (FileTable entries with an event code).
#pragma once

namespace ferry::stub {

enum ProgramEvent : int {
  kEventAfterInstall = 1,
  kEventEndPage = 2,
  kEventAfterWizard = 3,
  kEventLaunch = 4,  // gated by the launch choice
};

// Runs the current Variant's entries of `event`: all entries, or only those to run (not
// documents to view) when `run_entries_only`; `post_restart` for the run after a restart.
void RunProgramEntries(int event, bool run_entries_only, bool post_restart);

}  // namespace ferry::stub
