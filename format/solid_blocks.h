// The SolidBlocks record, after a Variant's FileTable: the solid blocks that hold the
// data of that Variant's entries with the kInBlock flag. A block is one stored item
// whose decoded data is its files one after another, in FileTable order. Body: u32
// count, then per block u32 payload offset, u32 stored size, u32 decoded size, u32
// index of its first FileTable entry and u32 number of entries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferry::format::solid_blocks {

inline constexpr uint32_t kBlockSize = 20;

struct SolidBlock {
  uint32_t payload_offset = 0;
  uint32_t stored_size = 0;
  uint32_t decoded_size = 0;
  uint32_t first_entry = 0;
  uint32_t entry_count = 0;
};

// Returns: the record body for `blocks` (solid_blocks_writer.cpp, for the builder).
std::vector<uint8_t> SolidBlocksBody(const std::vector<SolidBlock>& blocks);

// Returns: the number of blocks of a record of `size` bytes, or -1 when the count
// overruns it.
int64_t SolidBlockCount(const uint8_t* record, size_t size);

// Block `index` (below SolidBlockCount) of the record.
SolidBlock SolidBlockAt(const uint8_t* record, uint32_t index);

}  // namespace ferry::format::solid_blocks
