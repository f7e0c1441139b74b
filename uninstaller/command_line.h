// The uninstaller's command line. Portable.
//
//   Uninstall.exe [/X]                   the program users and scripts start
//   <temporary copy> [/X] /ORIGIN=<path>  the copy doing the work for the started program
//                                         at <path>; the path runs to the end of the line
#pragma once
#include <cstddef>

namespace ferry::uninstaller {

struct CommandLine {
  bool silent = false;         // /X: no question, no progress, no result box
  char origin[260] = {};       // empty: this is the program that was started
};

// Reads a whole command line as GetCommandLineA gives it (the program first, quoted or
// not). An origin that does not fit is refused: false.
bool ParseCommandLine(const char* line, CommandLine* out);

}  // namespace ferry::uninstaller
