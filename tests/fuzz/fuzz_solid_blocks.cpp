// The readers of solid Packages: a Variant's SolidBlocks record checked against its
// FileTable (builder/solid_view.h), and the builder's stored-item decoder that `ferry
// extract` and `ferry inspect` read blocks with (copy, zlib, bzip2 and LZMA items).
// Refusals are exceptions with a message; anything else is a finding.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "builder/compress.h"
#include "builder/solid_view.h"

// The first byte chooses the reader. SolidBlocks: u16 record size, the record, u32 payload
// end (all ones: unknown), then the FileTable body. Items: u16 decoded size, the item.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ferry::builder;
  if (size < 3) return 0;
  const uint8_t* at = data + 3;
  size_t left = size - 3;
  uint32_t n = uint32_t(data[1] | data[2] << 8);
  try {
    if (data[0] & 1) {
      std::vector<uint8_t> out;
      DecodeStored(at, left, n, &out);
      return 0;
    }
    if (left < size_t(n) + 4) return 0;
    std::vector<uint8_t> record(at, at + n);
    const uint8_t* end = at + n;
    uint32_t payload_end = uint32_t(end[0] | end[1] << 8 | end[2] << 16 | uint32_t(end[3]) << 24);
    std::vector<uint8_t> table(end + 4, data + size);
    std::optional<uint64_t> known;
    if (payload_end != 0xFFFFFFFFu) known = payload_end;
    BlockTable blocks = ReadBlockTable(data[0] & 2 ? nullptr : &record, table, known);
    // What the readers rely on once the table is accepted.
    for (int64_t b : blocks.block_of)
      if (b >= int64_t(blocks.blocks.size())) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
