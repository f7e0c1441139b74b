/*
 * Measures, cuts, joins and compares NUL-terminated texts in buffers the caller owns, without
 * allocating. One shared flag, set through SetUtf8Texts, decides whether lengths count bytes or
 * UTF-8 characters, so it must be set before texts are measured or cut. CopyText and AppendText
 * cut what does not fit, while AppendIfFits, JoinText and ReplaceExtension refuse it and return
 * false. The case-insensitive comparisons all rest on PrefixEqualsIgnoringCase.
 */
#include "common/text.h"

#include <cstring>

namespace ferry::stub {

namespace {

// Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 character stay as they
// are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool g_utf8_texts = false;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the UTF-8 sequence that `lead` starts (1 for anything else).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return lead >= 0xC0 ? 2 : 1;
}

}  // namespace

void SetUtf8Texts(bool utf8) { g_utf8_texts = utf8; }
bool Utf8Texts() { return g_utf8_texts; }

// Steps back over the continuation bytes at the end to the last lead byte and compares the length
// it announces with the bytes present. For "é" (C3 A9) cut after C3, the lead announces 2 bytes
// but 1 is there, so the result is 0; with both bytes it is 2.
size_t WholeCharactersLength(const char* text, size_t length) {
  if (!g_utf8_texts) return length;
  size_t start = length;
  while (start > 0 && length - start < 4 && IsContinuation(text[start - 1])) --start;
  if (start == 0) return length;  // no lead byte: not UTF-8, nothing to keep whole
  --start;                        // the last character's lead byte
  return SequenceLength(static_cast<unsigned char>(text[start])) > length - start ? start : length;
}

size_t CharacterCount(const char* text, size_t length) {
  if (!g_utf8_texts) return length;
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) count += !IsContinuation(text[i]);
  return count;
}

size_t CopyText(char* destination, size_t capacity, const char* source) {
  if (capacity == 0) return 0;
  size_t length = 0;
  if (source) {
    while (length + 1 < capacity && source[length]) {
      destination[length] = source[length];
      ++length;
    }
    // Text left in the source means the copy was cut, perhaps inside a character; a complete copy
    // needs no trimming.
    if (source[length]) length = WholeCharactersLength(destination, length);
  }
  destination[length] = 0;
  return length;
}

size_t AppendText(char* destination, size_t capacity, const char* source) {
  size_t length = 0;
  while (length < capacity && destination[length]) ++length;
  if (length >= capacity) return length;  // not terminated inside its buffer: leave it
  return length + CopyText(destination + length, capacity - length, source);
}

bool AppendIfFits(char* destination, size_t capacity, const char* source) {
  size_t used = std::strlen(destination);
  size_t length = std::strlen(source);
  if (used + length >= capacity) return false;
  std::memmove(destination + used, source, length + 1);
  return true;
}

bool JoinText(char* out, size_t capacity, const char* const* parts, size_t count) {
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t n = std::strlen(parts[i]);
    if (length + n + 1 > capacity) {
      // Parts already copied are dropped, so the caller does not see the beginning of a path.
      if (capacity) out[0] = 0;
      return false;
    }
    std::memcpy(out + length, parts[i], n);
    length += n;
  }
  if (capacity) out[length] = 0;
  return true;
}

const char* LastBackslash(const char* path) { return std::strrchr(path, '\\'); }

const char* BaseName(const char* path) {
  const char* last = LastBackslash(path);
  return last != nullptr ? last + 1 : path;
}

void AddTrailingBackslash(char* path, size_t capacity) {
  size_t length = std::strlen(path);
  if (length == 0 || path[length - 1] == '\\' || length + 2 > capacity) return;
  path[length] = '\\';
  path[length + 1] = '\0';
}

void StripTrailingBackslash(char* path) {
  size_t length = std::strlen(path);
  if (length > 3 && path[length - 1] == '\\') path[length - 1] = '\0';
}

bool ReplaceExtension(char* path, size_t capacity, const char* extension) {
  size_t length = std::strlen(path);
  char* dot = std::strrchr(path, '.');
  // A backslash after the last dot means the dot belongs to a folder: "C:\v1.2\setup" keeps its
  // whole length and gets the extension appended.
  size_t keep = (dot && !std::strchr(dot, '\\')) ? size_t(dot - path) : length;
  size_t extension_length = std::strlen(extension);
  if (keep + extension_length + 1 > capacity) return false;
  std::memcpy(path + keep, extension, extension_length + 1);
  return true;
}

void ShortenPath(char* path, size_t limit) {
  size_t bytes = std::strlen(path);
  if (CharacterCount(path, bytes) <= limit) return;
  const char* first = std::strchr(path, '\\');
  const char* last = LastBackslash(path);
  if (first == nullptr || CharacterCount(first, size_t(last - first)) < 4) return;
  size_t tail = CharacterCount(last, bytes - size_t(last - path));
  // The cut starts after the last backslash before which every folder still fits.
  const char* cut = first + 1;
  // With the header's example at limit 30, the tail "\picture.bmp" has 12 characters. The
  // backslash at index 16 gives 28 and moves the cut to 17; the one at 26 gives 38 and ends the
  // loop. The result has 17 + 3 + 12 = 32 characters. Keeping 4 characters between p and last
  // leaves room for the dots.
  for (const char* p = std::strchr(first + 1, '\\'); p != nullptr && p < last;
       p = std::strchr(p + 1, '\\')) {
    if (CharacterCount(path, size_t(p - path)) + tail >= limit || CharacterCount(p, size_t(last - p)) < 4) break;
    cut = p + 1;
  }
  std::memmove(const_cast<char*>(cut) + 3, last, bytes - size_t(last - path) + 1);
  std::memcpy(const_cast<char*>(cut), "...", 3);
}

// A NUL in either text ends the loop as a mismatch, so `a` may be shorter than `length`, as it is
// near the end of a path in UseNativeSystemFolderName.
bool PrefixEqualsIgnoringCase(const char* a, size_t length, const char* b) {
  size_t i = 0;
  for (; i < length; ++i) {
    if (b[i] == '\0' || Lower(a[i]) != Lower(b[i])) return false;
  }
  return b[i] == '\0';
}

void UseNativeSystemFolderName(char* path) {
  for (char* p = path; *p; ++p) {
    if (PrefixEqualsIgnoringCase(p, 11, "\\Sysnative\\")) {
      std::memcpy(p + 1, "System32", 8);
      // "System32" is one letter shorter than "Sysnative", so the rest, from its backslash and
      // with its NUL, moves one place left.
      std::memmove(p + 9, p + 10, std::strlen(p + 10) + 1);
      return;
    }
  }
}

bool EqualsIgnoringCase(const char* a, const char* b) {
  return PrefixEqualsIgnoringCase(a, std::strlen(a), b);
}

bool EndsWithIgnoringCase(const char* text, const char* suffix) {
  size_t length = std::strlen(text), suffix_length = std::strlen(suffix);
  return length >= suffix_length &&
         EqualsIgnoringCase(text + length - suffix_length, suffix);
}

}  // namespace ferry::stub
