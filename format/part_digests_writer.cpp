// The builder's half of the PartDigests record, apart from the reader so that the stub
// links no std::vector code.
#include "format/byte_writer.h"
#include "format/part_digests.h"

namespace ferry::format::part_digests {

std::vector<uint8_t> PartDigestsBody(const std::vector<PartDigest>& parts) {
  ByteWriter w;
  w.U32(uint32_t(parts.size()));
  for (const PartDigest& p : parts) {
    w.U32(p.payload_offset);
    w.Bytes(p.digest, kDigestSize);
  }
  return w.Take();
}

}  // namespace ferry::format::part_digests
