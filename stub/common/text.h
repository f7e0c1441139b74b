// Bounded text copies into the fixed path and text buffers (260 bytes and the like).
// Portable.
#pragma once
#include <cstddef>

namespace ferry::stub {

// Copies at most capacity-1 characters of `source` (null counts as "") and always ends
// `destination` with a NUL. Returns the number of characters stored. A capacity of 0
// writes nothing.
size_t CopyText(char* destination, size_t capacity, const char* source);

// Appends `source` to the text in `destination` under the same rule; returns the new
// length.
size_t AppendText(char* destination, size_t capacity, const char* source);

}  // namespace ferry::stub
