// The stored-item decoders (copy, zlib, bzip2 and LZMA behind one method byte) over
// arbitrary items, into memory and through the chunked file path, with bounded output;
// and the same bytes as a solid block read range by range.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bytes_input.h"
#include "streams/decode.h"

namespace {

using namespace ferry::stub;

using fuzzing::BytesInput;

// Counts what is written and refuses more than 8 MiB, like a full disk.
class BoundedOutput final : public DecodedOutput {
 public:
  FileStatus Write(const uint8_t*, uint32_t count) override {
    written_ += count;
    return written_ > (8u << 20) ? FileStatus::kWriteShort : FileStatus::kOk;
  }

 private:
  uint64_t written_ = 0;
};

// Ranges of the block from the two size bytes: a later one, then an earlier one (which
// starts the block again).
void ReadAsBlock(const uint8_t* item, uint32_t stored, uint32_t a, uint32_t b) {
  BytesInput payload(item, stored);
  BoundedOutput out;
  uint32_t checksum = 0;
  DecodeBlockRange(payload, BlockRange{0, stored, a, b}, out, &checksum);
  DecodeBlockRange(payload, BlockRange{0, stored, a + b, a}, out, &checksum);
  DecodeBlockRange(payload, BlockRange{0, stored, b / 2, a / 2}, out, &checksum);
  CloseBlock();
}

}  // namespace

// The first two bytes give the decoded size for the in-memory path (at most 64 KiB);
// the rest is the item, method byte first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint32_t decoded_size = uint32_t(data[0] | data[1] << 8);
  const uint8_t* item = data + 2;
  uint32_t stored = uint32_t(size - 2);
  std::vector<uint8_t> block(decoded_size + 1);
  BytesInput memory_input(item, stored);
  DecodeItemToMemory(memory_input, block.data(), decoded_size, stored);
  BytesInput file_input(item, stored);
  BoundedOutput out;
  uint32_t written = 0, checksum = 0;
  DecodeItem(file_input, stored, out, &written, &checksum);
  ReadAsBlock(item, stored, uint32_t(data[0]) << 8, uint32_t(data[1]) << 8);
  return 0;
}
