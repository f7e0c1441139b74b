#include "common/text.h"

namespace ferry::stub {

size_t CopyText(char* destination, size_t capacity, const char* source) {
  if (capacity == 0) return 0;
  size_t length = 0;
  if (source) {
    while (length + 1 < capacity && source[length]) {
      destination[length] = source[length];
      ++length;
    }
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

}  // namespace ferry::stub
