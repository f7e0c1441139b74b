/*
 * Decodes the SolidBlocks body in place. SolidBlockAt checks no bounds, so SolidBlockCount must
 * accept the record first.
 */
#include "format/solid_blocks.h"

#include "format/byte_reader.h"

namespace ferry::format::solid_blocks {

int64_t SolidBlockCount(const uint8_t* record, size_t size) {
  if (size < 4) return -1;
  uint64_t count = LoadU32(record);
  // The product is computed in 64 bits, so a huge count cannot wrap and pass.
  if (count * kBlockSize > size - 4) return -1;
  return int64_t(count);
}

SolidBlock SolidBlockAt(const uint8_t* record, uint32_t index) {
  const uint8_t* at = record + 4 + size_t(index) * kBlockSize;
  return SolidBlock{LoadU32(at), LoadU32(at + 4), LoadU32(at + 8), LoadU32(at + 12),
                    LoadU32(at + 16)};
}

}  // namespace ferry::format::solid_blocks
