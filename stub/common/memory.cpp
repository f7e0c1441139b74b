/*
 * Allocates and frees the raw blocks behind the header's typed templates; a failed allocation is
 * tried again after the heap has, on Windows, given unused memory back to the system.
 */
#include "common/memory.h"

#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h>  // _heapmin
#endif

namespace ferry::stub {

static void CompactHeap() {
#if defined(_WIN32)
  _heapmin();
#endif
}

bool AllocateBytes(size_t size, void** out) {
  // malloc(0) may return null, which would read as a failure.
  if (size == 0) size = 1;
  void* block = std::malloc(size);
  if (!block) {
    CompactHeap();
    block = std::malloc(size);
  }
  *out = block;
  return block != nullptr;
}

bool AllocateZeroedBytes(size_t size, void** out) {
  if (size == 0) size = 1;
  void* block = std::calloc(size, 1);
  if (!block) {
    CompactHeap();
    block = std::calloc(size, 1);
  }
  *out = block;
  return block != nullptr;
}

void FreeBytes(void** ref) {
  if (*ref) std::free(*ref);
  *ref = nullptr;
}

}  // namespace ferry::stub
