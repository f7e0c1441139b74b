// The uninstaller's command line. Portable.
//
//   Uninstall.exe [/X] [--silent] [--log=FILE] [--force-close-applications]
//                         the program users and scripts start
//   <temporary copy> [/X] [--log=FILE] [--force-close-applications] /ORIGIN=<path>
//                         the copy doing the work for the started program at <path>;
//                         the path runs to the end of the line
//   Uninstall.exe /X --remove-previous=COPY --previous-uninstaller=PATH
//                         an update's installer runs the new version's uninstaller so:
//                         of the previous version's log (read from COPY, a copy of the
//                         previous uninstaller at PATH), what this log does not list is
//                         removed; no copy of itself, no window
// --silent is /X under the name package managers use; --log=FILE (FILE may be quoted)
// writes a line for every item removed or kept into FILE; --force-close-applications
// ends the product's programs that do not close when asked.
#pragma once
#include <cstddef>

namespace ferry::uninstaller {

struct CommandLine {
  bool silent = false;         // /X or --silent: no question, no progress, no result box
  bool force_close = false;    // --force-close-applications
  char log[260] = {};          // --log: the run log's file; empty: none
  char origin[260] = {};       // empty: this is the program that was started
  char remove_previous[260] = {};       // empty: a whole removal
  char previous_uninstaller[260] = {};  // set together with remove_previous
};

// Reads a whole command line as GetCommandLineA gives it (the program first, quoted or
// not). An origin or log path that does not fit, an empty one, --silent with a value,
// and one of --remove-previous and --previous-uninstaller without the other (or with
// /ORIGIN) are refused: false.
bool ParseCommandLine(const char* line, CommandLine* out);

}  // namespace ferry::uninstaller
