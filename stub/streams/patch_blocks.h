// Reading the two blocks of patch data (commands, then literal data) into memory, each
// stored raw or as a stored item. Portable: the bytes come through StoredInput.
#pragma once
#include <cstdint>

#include "streams/decode.h"

namespace ferry::stub {

enum class PatchBlockStatus {
  kOk,
  kInvalid,      // a length or size that does not fit, or a bad stored item
  kOutOfMemory,
  kReadFailed,
};

// One block read into memory: a heap block of `length` bytes, null when the block is
// empty. The caller frees it with Free.
struct PatchBlock {
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
};

// Reads the block at the input's position. `*budget` is the number of stored bytes of
// the patch not yet read; the block must lie inside it and takes its bytes from it.
// A block whose decoded length exceeds `max_length` is invalid, before anything is
// allocated for it.
// Returns: kOk, or the status of the first failure (*block then holds nothing).
PatchBlockStatus ReadPatchBlock(StoredInput& in, uint32_t* budget, uint32_t max_length,
                                PatchBlock* block);

}  // namespace ferry::stub
