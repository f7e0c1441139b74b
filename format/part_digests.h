// The PartDigests record: the SHA-256 digest of every part file that is downloaded
// instead of stored in the payload, so that the installer can refuse a part that was
// changed on the server or on the way. Body: u32 count, then count entries of u32 payload
// offset (the part's name) and 32 digest bytes, in payload-offset order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferry::format::part_digests {

inline constexpr uint32_t kDigestSize = 32;
inline constexpr uint32_t kEntrySize = 4 + kDigestSize;

struct PartDigest {
  uint32_t payload_offset = 0;
  uint8_t digest[kDigestSize] = {};
};

// Returns: the record body for `parts` (part_digests_writer.cpp, for the builder).
std::vector<uint8_t> PartDigestsBody(const std::vector<PartDigest>& parts);

// Returns: the digest of the part at `payload_offset` inside a record of `size` bytes,
// or null when the record does not list it or its count overruns it.
const uint8_t* FindPartDigest(const uint8_t* record, size_t size, uint32_t payload_offset);

}  // namespace ferry::format::part_digests
