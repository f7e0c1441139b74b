// The uninstaller's command line. Portable.
//
//   Uninstall.exe [/X] [--silent] [--log=FILE] [--force-close-applications]
//                         the program users and scripts start
//   <temporary copy> [/X] [--log=FILE] [--force-close-applications] /ORIGIN=<path>
//                         the copy doing the work for the started program at <path>;
//                         the path runs to the end of the line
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
};

// Reads a whole command line as GetCommandLineA gives it (the program first, quoted or
// not). An origin or log path that does not fit, an empty one, and --silent with a
// value are refused: false.
bool ParseCommandLine(const char* line, CommandLine* out);

}  // namespace ferry::uninstaller
