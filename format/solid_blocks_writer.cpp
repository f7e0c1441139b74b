/*
 * Writes the count and then five u32 per block, in the order SolidBlockAt loads them; two blocks
 * make 44 bytes.
 */
#include "format/byte_writer.h"
#include "format/solid_blocks.h"

namespace ferry::format::solid_blocks {

std::vector<uint8_t> SolidBlocksBody(const std::vector<SolidBlock>& blocks) {
  ByteWriter out;
  out.U32(uint32_t(blocks.size()));
  for (const SolidBlock& b : blocks) {
    out.U32(b.payload_offset);
    out.U32(b.stored_size);
    out.U32(b.decoded_size);
    out.U32(b.first_entry);
    out.U32(b.entry_count);
  }
  return out.Take();
}

}  // namespace ferry::format::solid_blocks
