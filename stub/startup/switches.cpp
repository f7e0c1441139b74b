/*
 * Walks the command line once from left to right and records what it finds in the caller's
 * Switches. Each helper takes a position and returns the one after the text it consumed; the main
 * loop then skips what is left of the word.
 */
#include "startup/switches.h"

namespace ferry::stub {
namespace {

bool IsSwitchStart(char c) { return c == '-' || c == '/'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// /B, /B<d>, /B<d><d>: a third digit is ignored; /B alone resets to 0.
const char* ParsePostRestart(const char* p, Switches* out) {
  out->post_restart_variant = 0;
  if (!IsDigit(*p)) return p;
  out->post_restart_variant = *p++ - '0';
  if (IsDigit(*p)) out->post_restart_variant = out->post_restart_variant * 10 + (*p++ - '0');
  return p;
}

const char* ParseOneSwitch(char letter, const char* p, Switches* out) {
  switch (letter) {
    case 'A': out->skip_if_installed = true; break;
    case 'B': p = ParsePostRestart(p, out); break;
    case 'D':
      // Leaves p in place, as the main loop skips the remaining letters. The second letter is read
      // only after an E, so never beyond the terminator.
      if (Upper(p[0]) == 'E' && Upper(p[1]) == 'L') out->delete_self = true;
      break;
    case 'N': out->launch_choice = false; break;
    case 'R':
      // Counts only as a whole word: "/R /V" sets it, "/R/V" does not.
      if (*p == ' ' || *p == '\0') out->continue_on_data_errors = true;
      break;
    case 'S':
      p = ReadPath(p, out->source_path, kPath);
      out->source_path_given = true;
      break;
    case 'V': out->show_wizard = true; break;
    default: break;
  }
  return p;
}

}  // namespace

const char* ReadPath(const char* text, char* destination, size_t capacity) {
  const char* p = SkipSpaces(text);
  size_t stored = 0;
  auto keep = [&](char c) {
    // Keeps one byte for the NUL. Characters that do not fit are dropped but still consumed, so
    // parsing resumes after the whole path.
    if (stored + 1 < capacity) destination[stored++] = c;
  };
  if (*p == '"') {
    for (++p; *p != '\0' && *p != '"'; ++p) keep(*p);
    if (*p == '"') ++p;
  } else {
    for (; *p != '\0' && *p != ' '; ++p) keep(*p);
  }
  if (capacity > 0) destination[stored] = '\0';
  return p;
}

void ParseCommandLine(const char* command_line, Switches* out) {
  if (command_line == nullptr) return;
  const char* p = SkipSpaces(command_line);
  while (IsSwitchStart(*p)) {
    char letter = Upper(p[1]);
    // A lone '-' or '/' at the end stops here, because p + 2 would lie beyond the terminator.
    if (letter == '\0') break;
    p = ParseOneSwitch(letter, p + 2, out);
    while (*p != '\0' && *p != ' ' && !IsSwitchStart(*p)) ++p;
    p = SkipSpaces(p);
  }
}

}  // namespace ferry::stub
