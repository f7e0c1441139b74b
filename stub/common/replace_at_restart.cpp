/*
 * Searches a byte buffer for a key and its value, case-sensitively; the loop bound keeps both
 * compares inside `size`, so shorter text gives -1.
 */
#include "common/replace_at_restart.h"

#include <cstring>

namespace ferry::stub {

long FindDeletionKey(const char* text, size_t size, const char* short_source) {
  size_t name = std::strlen(short_source);
  size_t needed = 4 + name;
  for (size_t i = 0; i + needed <= size; ++i) {
    if (std::memcmp(text + i, "xyz=", 4) == 0 && std::memcmp(text + i + 4, short_source, name) == 0) {
      return long(i);
    }
  }
  return -1;
}

}  // namespace ferry::stub
