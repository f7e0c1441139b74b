// The command-line switches of the installer: /A /B<n> /DEL /N /R /S<path> /V.
// Portable: parsed from text, no Windows calls, so the table of cases runs natively.
#pragma once
#include <cstddef>

#include "common/state.h"

namespace ferry::stub {

// Parses `command_line` (without the program name) into `out`. Fields that no switch
// names keep the values they had. Parsing stops at the first word that does not begin
// with '-' or '/'.
void ParseCommandLine(const char* command_line, Switches* out);

// Reads a path that starts at `text` (after spaces): up to the closing double quote
// when it opens with one, else up to the next space. At most capacity-1 characters are
// stored, then a NUL. Returns: the position after the path (after a closing quote).
const char* ReadPath(const char* text, char* destination, size_t capacity);

}  // namespace ferry::stub
