/*
 * Walks a command line with bare pointers: SkipBlanks finds where a word starts, WordEnd where it
 * ends, and UnquoteWord copies that range without its quotes, the form MatchLongSwitch expects.
 */
#include "common/command_words.h"

#include <cstring>

#include "common/text.h"

namespace ferry::stub {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

const char* SkipBlanks(const char* text) {
  while (IsBlank(*text)) ++text;
  return text;
}

const char* WordEnd(const char* word) {
  bool quoted = false;
  // A quote that is never closed makes the rest of the text one word.
  for (; *word && (quoted || !IsBlank(*word)); ++word) {
    if (*word == '"') quoted = !quoted;
  }
  return word;
}

bool UnquoteWord(const char* word, const char* end, char* out, size_t capacity) {
  size_t length = 0;
  for (; word < end; ++word) {
    if (*word == '"') continue;
    // One byte is kept for the NUL, so `capacity` must be at least 1: with 4, "abcd" gives "abc"
    // and false.
    if (length + 1 >= capacity) break;
    out[length++] = *word;
  }
  out[length] = 0;
  return word == end;
}

bool MatchLongSwitch(const char* word, const char* name, const char** value) {
  if (word[0] != '-' || word[1] != '-') return false;
  word += 2;
  const char* equals = std::strchr(word, '=');
  size_t length = equals ? size_t(equals - word) : std::strlen(word);
  if (!PrefixEqualsIgnoringCase(word, length, name)) return false;
  *value = equals ? equals + 1 : nullptr;
  return true;
}

}  // namespace ferry::stub
