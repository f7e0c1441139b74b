/*
 * Reads one block in the order header byte, length field, then either raw bytes or a stored-size
 * field with a coded item. The budget is checked before each of these reads and reduced by what
 * they take, so a later call with the same budget continues with what is left. The buffer is
 * allocated from the checked length, and the caller's block receives it only after the whole body
 * has succeeded.
 */
#include "streams/patch_blocks.h"

#include <cstring>

#include "common/memory.h"
#include "format/byte_reader.h"
#include "format/patch.h"

namespace ferry::stub {
namespace {

namespace patch = format::patch;

// Decoded bytes go straight into the block; a stream that would overfill it fails.
class BlockOutput final : public DecodedOutput {
 public:
  BlockOutput(uint8_t* block, uint32_t length) : next_(block), left_(length) {}
  FileStatus Write(const uint8_t* bytes, uint32_t count) override {
    // The whole chunk is refused before any copy: with 10 bytes left, a write of 12 changes
    // nothing.
    if (count > left_) return FileStatus::kWriteFailed;
    std::memcpy(next_, bytes, count);
    next_ += count;
    left_ -= count;
    return FileStatus::kOk;
  }

 private:
  uint8_t* next_;
  uint32_t left_;
};

// Reads a u16 or u32 field of the block's header, taken from the budget.
bool ReadField(StoredInput& in, uint32_t* budget, uint32_t width, uint32_t* value) {
  uint8_t bytes[4] = {};
  if (*budget < width) return false;
  if (in.ReadStored(bytes, width) != FileStatus::kOk) return false;
  *budget -= width;
  *value = width == 4 ? format::LoadU32(bytes) : format::LoadU16(bytes);
  return true;
}

PatchBlockStatus FromDecode(DecodeStatus status) {
  if (status == DecodeStatus::kOutOfMemory) return PatchBlockStatus::kOutOfMemory;
  if (status == DecodeStatus::kReadError) return PatchBlockStatus::kReadFailed;
  return PatchBlockStatus::kInvalid;
}

PatchBlockStatus ReadBody(StoredInput& in, uint32_t* budget, uint8_t header, uint8_t* bytes,
                          uint32_t length) {
  if (!(header & patch::kBlockCompressed)) {
    if (*budget < length) return PatchBlockStatus::kInvalid;
    *budget -= length;
    return in.ReadStored(bytes, length) == FileStatus::kOk ? PatchBlockStatus::kOk
                                                           : PatchBlockStatus::kReadFailed;
  }
  uint32_t stored = 0;
  if (*budget < patch::BlockStoredWidth(header)) return PatchBlockStatus::kInvalid;
  // The budget was checked just above, so false here can only mean a failed read.
  if (!ReadField(in, budget, patch::BlockStoredWidth(header), &stored)) {
    return PatchBlockStatus::kReadFailed;
  }
  // A 1-byte header and two 2-byte fields use 5 bytes, so from a budget of 100 a stored size of 95
  // is the largest accepted and 96 is invalid.
  if (stored > *budget) return PatchBlockStatus::kInvalid;
  *budget -= stored;
  BlockOutput out(bytes, length);
  uint32_t decoded = 0;
  DecodeStatus status = DecodeItem(in, stored, out, &decoded, nullptr);
  if (status != DecodeStatus::kOk) return FromDecode(status);
  // An item that ends early would leave the buffer's tail unfilled, so a short result is invalid.
  return decoded == length ? PatchBlockStatus::kOk : PatchBlockStatus::kInvalid;
}

}  // namespace

PatchBlockStatus ReadPatchBlock(StoredInput& in, uint32_t* budget, uint32_t max_length,
                                PatchBlock* block) {
  *block = PatchBlock{};
  uint8_t header = 0;
  if (*budget < 1) return PatchBlockStatus::kInvalid;
  if (in.ReadStored(&header, 1) != FileStatus::kOk) return PatchBlockStatus::kReadFailed;
  *budget -= 1;
  uint32_t width = patch::BlockLengthWidth(header);
  if (*budget < width) return PatchBlockStatus::kInvalid;
  uint32_t length = 0;
  if (!ReadField(in, budget, width, &length)) return PatchBlockStatus::kReadFailed;
  // An empty block ends here with null bytes, and no stored-size field is read even when the
  // header marks it compressed.
  if (length == 0) return PatchBlockStatus::kOk;
  if (length > max_length) return PatchBlockStatus::kInvalid;
  HeapBlock<uint8_t> bytes;
  if (!bytes.Allocate(length)) return PatchBlockStatus::kOutOfMemory;
  PatchBlockStatus status = ReadBody(in, budget, header, bytes.get(), length);
  if (status != PatchBlockStatus::kOk) return status;
  block->length = length;
  block->bytes = bytes.release();
  return PatchBlockStatus::kOk;
}

}  // namespace ferry::stub
