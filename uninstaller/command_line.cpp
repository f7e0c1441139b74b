#include "uninstaller/command_line.h"

#include <cstring>

#include "common/command_words.h"
#include "common/text.h"

namespace ferry::uninstaller {

namespace {

constexpr char kOrigin[] = "/ORIGIN=";

// A path value that is not empty and fits `out` whole.
bool StorePath(const char* path, size_t length, char (&out)[260]) {
  if (length == 0 || length >= sizeof out) return false;
  std::memcpy(out, path, length);
  out[length] = 0;
  return true;
}

// One word other than /ORIGIN. Returns: false when it is a switch of ours that is wrong.
bool ReadWord(const char* word, const char* end, CommandLine* out) {
  char text[sizeof out->log + 32];  // the longest switch name and a whole path
  bool whole = stub::UnquoteWord(word, end, text, sizeof text);
  const char* value = nullptr;
  if (stub::EqualsIgnoringCase(text, "/X")) {
    out->silent = true;
  } else if (stub::MatchLongSwitch(text, "silent", &value)) {
    out->silent = true;
    return value == nullptr;
  } else if (stub::MatchLongSwitch(text, "force-close-applications", &value)) {
    out->force_close = true;
    return value == nullptr;
  } else if (stub::MatchLongSwitch(text, "log", &value)) {
    return whole && value && StorePath(value, std::strlen(value), out->log);
  } else if (stub::MatchLongSwitch(text, "remove-previous", &value)) {
    return whole && value && StorePath(value, std::strlen(value), out->remove_previous);
  } else if (stub::MatchLongSwitch(text, "previous-uninstaller", &value)) {
    return whole && value && StorePath(value, std::strlen(value), out->previous_uninstaller);
  }
  return true;
}

// The update's removal needs both of its paths, and is no temporary copy's work.
bool IsConsistent(const CommandLine& command) {
  bool previous = command.remove_previous[0] != 0;
  if (previous != (command.previous_uninstaller[0] != 0)) return false;
  return !previous || !command.origin[0];
}

}  // namespace

bool ParseCommandLine(const char* line, CommandLine* out) {
  *out = CommandLine{};
  const char* at = stub::WordEnd(line);  // the program, read as any other word
  for (;;) {
    at = stub::SkipBlanks(at);
    if (stub::PrefixEqualsIgnoringCase(at, sizeof kOrigin - 1, kOrigin)) {
      const char* path = at + sizeof kOrigin - 1;
      size_t length = std::strlen(path);
      while (length && (path[length - 1] == ' ' || path[length - 1] == '\t')) --length;
      return StorePath(path, length, out->origin) && IsConsistent(*out);
    }
    if (!*at) return IsConsistent(*out);
    const char* end = stub::WordEnd(at);
    if (!ReadWord(at, end, out)) return false;
    at = end;
  }
}

}  // namespace ferry::uninstaller
