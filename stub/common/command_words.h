// The words of a command line as Windows programs split them: a word runs from a
// non-blank character to the next space or tab outside double quotes. Portable.
#pragma once
#include <cstddef>

namespace ferry::stub {

// Returns: `text` after spaces and tabs.
const char* SkipBlanks(const char* text);

// Returns: the end of the word that starts at `word` (a blank or the NUL).
const char* WordEnd(const char* word);

// Copies the word [word, end) without its double quotes into `out` (so "--dir=C:\a b"
// quoted whole and --dir="C:\a b" read alike), always NUL-terminated.
// Returns: false when it was cut to fit `capacity`.
bool UnquoteWord(const char* word, const char* end, char* out, size_t capacity);

// Splits an unquoted "--name" or "--name=value" word.
// Returns: true when `word` starts with "--" and its name (up to '=' or the end) equals
// `name`, ignoring ASCII case; *value is then the text after '=', or null without one.
bool MatchLongSwitch(const char* word, const char* name, const char** value);

}  // namespace ferry::stub
