/*
 * Finds a part's digest by a linear search of the record's entries, returning a pointer into the
 * record itself.
 */
#include "format/part_digests.h"

#include "format/byte_reader.h"

namespace ferry::format::part_digests {

const uint8_t* FindPartDigest(const uint8_t* record, size_t size, uint32_t payload_offset) {
  if (!record || size < 4) return nullptr;
  uint32_t count = LoadU32(record);
  // Dividing avoids the overflow that count * kEntrySize could have: 76 bytes hold at most 2
  // entries.
  if (count > (size - 4) / kEntrySize) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = record + 4 + size_t(i) * kEntrySize;
    if (LoadU32(entry) == payload_offset) return entry + 4;
  }
  return nullptr;
}

}  // namespace ferry::format::part_digests
