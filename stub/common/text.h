// Bounded text operations on the fixed path and text buffers (260 bytes and the like),
// and the filling of "%s" and "%d" in message texts. Every write stays inside the
// capacity it is given, NUL included. Portable.
#pragma once
#include <cstddef>

#include "format/records.h"

namespace ferry::stub {

// Path buffers hold at most 259 characters and their NUL.
inline constexpr size_t kPath = format::kPathCapacity;
// A full destination: a 259-character folder, its backslash and a 259-character name.
inline constexpr size_t kDestinationPath = 2 * kPath;

// Whether texts are UTF-8: set once at start-up, true when the process's ANSI code page
// is 65001 (a UTF-8 Package's installer, whose manifest asks Windows for it). Measuring
// and cutting then count and keep whole UTF-8 characters; otherwise bytes, as before.
void SetUtf8Texts(bool utf8);
bool Utf8Texts();

// The length of the first `length` bytes of `text` without a UTF-8 character cut short
// at their end (the same `length` when texts are not UTF-8).
size_t WholeCharactersLength(const char* text, size_t length);

// The number of characters in `length` bytes of `text`: bytes, or UTF-8 characters
// when texts are UTF-8.
size_t CharacterCount(const char* text, size_t length);

// Copies at most capacity-1 bytes of `source` (null counts as "") and always ends
// `destination` with a NUL; a UTF-8 character that does not fit whole is left out. Returns the number of characters stored. A capacity of 0
// writes nothing.
size_t CopyText(char* destination, size_t capacity, const char* source);

// Appends `source` to the text in `destination` under the same rule, cutting what does
// not fit. Returns the new length.
size_t AppendText(char* destination, size_t capacity, const char* source);

// Appends `source` whole. Returns false (and leaves `destination` unchanged) when the
// result would not fit `capacity` bytes, NUL included.
bool AppendIfFits(char* destination, size_t capacity, const char* source);

// Joins `count` texts into `out`. Returns false (out empty) when the result would not
// fit in `capacity`, so a path is never silently cut into another path.
bool JoinText(char* out, size_t capacity, const char* const* parts, size_t count);

// Returns: the position of the last '\' in `path`, or null.
const char* LastBackslash(const char* path);
// Returns: the text after the last '\' (the whole path when there is none).
const char* BaseName(const char* path);

// Appends '\' unless the path is empty, already ends with '\', or has no room left in
// `capacity` (NUL included).
void AddTrailingBackslash(char* path, size_t capacity);
// Removes a final '\' when the path is longer than 3 characters (so "C:\" keeps it).
void StripTrailingBackslash(char* path);

// Gives `path` the extension `extension` (with its dot): when the text after the last
// '.' holds no backslash, everything from that '.' is replaced; otherwise the extension
// is appended. Returns false (path unchanged) when the result would not fit.
bool ReplaceExtension(char* path, size_t capacity, const char* extension);

// Shortens `path` in place to about `limit` characters (CharacterCount) by replacing middle folders with
// "...": "C:\Program Files\Quillmere\Data\picture.bmp" at 30 becomes
// "C:\Program Files\...\picture.bmp". Paths of `limit` characters or fewer, and paths
// without two backslashes at least 4 characters apart, stay as they are; the result is
// never longer than the path.
void ShortenPath(char* path, size_t limit);

// ASCII case-insensitive comparisons. Returns: true when the texts are equal.
bool EqualsIgnoringCase(const char* a, const char* b);
// Returns: true when the first `length` characters of `a` are all of `b`.
bool PrefixEqualsIgnoringCase(const char* a, size_t length, const char* b);
bool EndsWithIgnoringCase(const char* text, const char* suffix);

// The name 64-bit programs know a file by: this 32-bit program reaches their system
// folder as "<Windows>\Sysnative", which they call "<Windows>\System32". Rewrites the first
// "\Sysnative\" of `path` in place (the path only gets shorter); other paths stay.
void UseNativeSystemFolderName(char* path);

// --- Message texts ---------------------------------------------------------------
// The texts come from the Package, so they are never used as printf formats: only the
// first "%s" (or "%d") is replaced, "%%" becomes "%", and any other '%' stays as written.

// Writes `pattern` with its first "%s" replaced by `text` into `out` (cut to
// capacity-1 characters, always terminated). Returns the length written.
size_t FormatMessageText(char* out, size_t capacity, const char* pattern, const char* text);

// The same with the first "%s" replaced by `first` and the second by `second`.
size_t FormatMessageTexts(char* out, size_t capacity, const char* pattern, const char* first,
                          const char* second);

// The same with the first "%d" replaced by `number` in decimal. Returns: the length.
size_t FormatMessageNumber(char* out, size_t capacity, const char* pattern, long number);

// `value` in decimal with at least `min_digits` digits (leading zeros). Returns false
// when it does not fit in `capacity` (NUL included).
bool FormatDecimal(char* out, size_t capacity, unsigned long value, int min_digits);

}  // namespace ferry::stub
