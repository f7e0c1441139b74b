// Filling the "%s" or "%d" of a message text from the Package. The texts come from the
// Package, so they are never used as printf formats: only the first "%s" (or "%d") is
// replaced, "%%" becomes "%", and any other '%' stays as written. Portable.
#pragma once
#include <cstddef>

namespace ferry::stub {

// Writes `pattern` with its first "%s" replaced by `text` into `out` (cut to
// capacity-1 characters, always terminated). Returns the length written.
size_t FormatMessageText(char* out, size_t capacity, const char* pattern, const char* text);

// The same with the first "%d" replaced by `number` in decimal.
size_t FormatMessageNumber(char* out, size_t capacity, const char* pattern, long number);

// `value` in decimal with at least `min_digits` digits (leading zeros). Returns false
// when it does not fit in `capacity` (NUL included).
bool FormatDecimal(char* out, size_t capacity, unsigned long value, int min_digits);

// Joins `count` texts into `out`; false (out empty) when the result would not fit in
// `capacity` (NUL included), so a path is never silently cut into another path.
bool JoinText(char* out, size_t capacity, const char* const* parts, size_t count);

}  // namespace ferry::stub
