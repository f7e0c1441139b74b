#include "uninstaller/command_line.h"

#include <cstring>

namespace ferry::uninstaller {

namespace {

constexpr char kOrigin[] = "/ORIGIN=";

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool StartsWithIgnoringCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (Upper(*text) != Upper(*prefix)) return false;
  return true;
}

const char* SkipProgram(const char* line) {
  if (*line == '"') {
    const char* end = std::strchr(line + 1, '"');
    return end ? end + 1 : line + std::strlen(line);
  }
  while (*line && *line != ' ' && *line != '\t') ++line;
  return line;
}

}  // namespace

bool ParseCommandLine(const char* line, CommandLine* out) {
  *out = CommandLine{};
  const char* at = SkipProgram(line);
  for (;;) {
    while (*at == ' ' || *at == '\t') ++at;
    if (!*at) return true;
    if (StartsWithIgnoringCase(at, kOrigin)) {
      const char* path = at + sizeof kOrigin - 1;
      size_t length = std::strlen(path);
      while (length && (path[length - 1] == ' ' || path[length - 1] == '\t')) --length;
      if (length == 0 || length >= sizeof out->origin) return false;
      std::memcpy(out->origin, path, length);
      out->origin[length] = 0;
      return true;
    }
    const char* end = at;
    while (*end && *end != ' ' && *end != '\t') ++end;
    if (end - at == 2 && at[0] == '/' && Upper(at[1]) == 'X') out->silent = true;
    at = end;
  }
}

}  // namespace ferry::uninstaller
