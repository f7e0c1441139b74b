/*
 * Matches a SolidBlocks record with its FileTable to tell which block holds each entry, and throws
 * at the first contradiction. ReadBlocks checks the blocks by themselves first, which leaves them
 * in ascending order without overlap. ReadBlockTable needs that order: it walks entries and blocks
 * side by side in a single pass, and CheckEntry compares each entry with the block found for it.
 */
#include "builder/solid_view.h"

#include <stdexcept>

#include "format/byte_reader.h"
#include "format/file_table.h"

namespace ferry::builder {
namespace {

namespace ft = format::file_table;
namespace sb = format::solid_blocks;

[[noreturn]] void Damaged(const std::string& why) { throw std::runtime_error("SolidBlocks: " + why); }

std::string BlockName(size_t b) { return "block " + std::to_string(b); }

std::vector<sb::SolidBlock> ReadBlocks(const std::vector<uint8_t>& record, uint32_t entry_count,
                                       std::optional<uint64_t> payload_end) {
  int64_t count = sb::SolidBlockCount(record.data(), record.size());
  // The record must be exactly 4 bytes plus kBlockSize for each block, so spare bytes at the end
  // are refused as well as missing ones. The product is taken in 64 bits to keep a large count
  // from wrapping.
  if (count < 0 || uint64_t(count) * sb::kBlockSize + 4 != record.size())
    Damaged("the count does not match the record's " + std::to_string(record.size()) + " bytes");
  std::vector<sb::SolidBlock> blocks;
  uint64_t next_entry = 0;
  for (uint32_t i = 0; i < uint32_t(count); ++i) {
    sb::SolidBlock b = sb::SolidBlockAt(record.data(), i);
    if (b.entry_count == 0) Damaged(BlockName(i) + " has no entries");
    // Gaps between blocks are allowed, overlaps are not: after a block with first entry 2 and 3
    // entries, next_entry is 5, and the next block may start at 5 or later.
    if (b.first_entry < next_entry) Damaged(BlockName(i) + " starts inside the block before it");
    // Summed in 64 bits, so that a huge entry count cannot wrap round to a small end and pass the
    // next test.
    next_entry = uint64_t(b.first_entry) + b.entry_count;
    if (next_entry > entry_count)
      Damaged(BlockName(i) + " runs past the FileTable's " + std::to_string(entry_count) + " entries");
    if (b.stored_size == 0) Damaged(BlockName(i) + " has an empty stored item");
    if (payload_end && uint64_t(b.payload_offset) + b.stored_size > *payload_end)
      Damaged(BlockName(i) + " at payload offset " + std::to_string(b.payload_offset) + " (" +
              std::to_string(b.stored_size) + " bytes) runs past the payload's end at " +
              std::to_string(*payload_end));
    blocks.push_back(b);
  }
  return blocks;
}

void CheckEntry(const ft::FileEntry& e, size_t index, int64_t block, const std::vector<sb::SolidBlock>& blocks) {
  std::string at = "entry " + std::to_string(index);
  bool flagged = (e.flags & ft::kInBlock) != 0;
  if (block < 0) {
    if (flagged) Damaged(at + " has the in-block flag but lies in no block");
    return;
  }
  const sb::SolidBlock& b = blocks[size_t(block)];
  at += " of " + BlockName(size_t(block));
  if (!flagged) Damaged(at + " lacks the in-block flag");
  if ((e.kind & (ft::kKindPatch | ft::kKindUninstaller)) ||
      (e.flags & (ft::kFolderEntry | ft::kExternal | ft::kSourceCopy | ft::kDownload)))
    Damaged(at + " is not a file whose data can lie in a block");
  // Entries of one block all repeat the block's payload offset and stored size; what tells them
  // apart is block_offset, their place in the decoded data.
  if (e.payload_offset != b.payload_offset || e.stored_size != b.stored_size)
    Damaged(at + " names another stored item than its block's");
  if (uint64_t(e.block_offset) + e.file_size > b.decoded_size)
    Damaged(at + ": its " + std::to_string(e.file_size) + " bytes at block offset " +
            std::to_string(e.block_offset) + " run past the block's " + std::to_string(b.decoded_size) +
            " decoded bytes");
}

}  // namespace

BlockTable ReadBlockTable(const std::vector<uint8_t>* record, const std::vector<uint8_t>& table,
                          std::optional<uint64_t> payload_end) {
  BlockTable out;
  if (table.size() < 4) {
    if (record) Damaged("a SolidBlocks record without a FileTable");
    return out;
  }
  uint32_t count = format::LoadU32(table.data());
  if (record) out.blocks = ReadBlocks(*record, count, payload_end);
  size_t block = 0;
  size_t at = 4;
  ft::FileEntry e;
  // Here e.size is the step to the next table entry, while e.file_size is the file's length. The
  // loop ends early at an entry that does not parse, so block_of can be shorter than the table's
  // count.
  for (uint32_t i = 0; i < count && ft::ParseEntry(table.data(), table.size(), at, &e); ++i, at += e.size) {
    // Skips the blocks that end at or before entry i. With blocks over entries 1-2 and 5-6, entry
    // 3 moves on to the second block, which starts after it, so the entry gets -1.
    while (block < out.blocks.size() && out.blocks[block].first_entry + uint64_t(out.blocks[block].entry_count) <= i)
      ++block;
    bool inside = block < out.blocks.size() && out.blocks[block].first_entry <= i;
    out.block_of.push_back(inside ? int64_t(block) : -1);
    CheckEntry(e, i, out.block_of.back(), out.blocks);
  }
  return out;
}

}  // namespace ferry::builder
