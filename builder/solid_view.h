// A Variant's solid blocks as a reader sees them: its SolidBlocks record checked against
// its FileTable and the payload, and the block of each entry.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/solid_blocks.h"

namespace ferry::builder {

struct BlockTable {
  std::vector<format::solid_blocks::SolidBlock> blocks;
  std::vector<int64_t> block_of;  // by FileTable entry: its index in `blocks`, or -1
};

// Reads the SolidBlocks record `record` (none: the Variant has none) against the
// FileTable `table` (a FileTable's decoded body; entries past a damaged one are left as
// they are, for the FileTable's own readers to report). `payload_end`, when known, is
// where the payload ends. Throws std::runtime_error saying what is damaged: a count
// that overruns the record, blocks out of order, overlapping or outside the FileTable
// or the payload, an entry of a block without the kInBlock flag or with another stored
// item, a file that runs past its block's decoded data, a patch, folder, external,
// source-copy or downloaded entry in a block, or a kInBlock entry outside every block.
BlockTable ReadBlockTable(const std::vector<uint8_t>* record, const std::vector<uint8_t>& table,
                          std::optional<uint64_t> payload_end);

}  // namespace ferry::builder
