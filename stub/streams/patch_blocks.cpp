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
    if (count > left_) return kFileWriteFailed;
    std::memcpy(next_, bytes, count);
    next_ += count;
    left_ -= count;
    return kFileOk;
  }

 private:
  uint8_t* next_;
  uint32_t left_;
};

// Reads a u16 or u32 field of the block's header, taken from the budget.
bool ReadField(StoredInput& in, uint32_t* budget, uint32_t width, uint32_t* value) {
  uint8_t bytes[4] = {};
  if (*budget < width) return false;
  if (in.ReadStored(bytes, width) != kFileOk) return false;
  *budget -= width;
  *value = width == 4 ? format::LoadU32(bytes) : format::LoadU16(bytes);
  return true;
}

PatchBlockStatus FromDecode(DecodeStatus status) {
  if (status == kDecodeOutOfMemory) return kPatchBlockOutOfMemory;
  if (status == kDecodeReadError) return kPatchBlockReadFailed;
  return kPatchBlockInvalid;
}

PatchBlockStatus ReadBody(StoredInput& in, uint32_t* budget, uint8_t header, uint8_t* bytes,
                          uint32_t length) {
  if (!(header & patch::kBlockCompressed)) {
    if (*budget < length) return kPatchBlockInvalid;
    *budget -= length;
    return in.ReadStored(bytes, length) == kFileOk ? kPatchBlockOk : kPatchBlockReadFailed;
  }
  uint32_t stored = 0;
  if (*budget < patch::BlockStoredWidth(header)) return kPatchBlockInvalid;
  if (!ReadField(in, budget, patch::BlockStoredWidth(header), &stored)) return kPatchBlockReadFailed;
  if (stored > *budget) return kPatchBlockInvalid;
  *budget -= stored;
  BlockOutput out(bytes, length);
  uint32_t decoded = 0;
  DecodeStatus status = DecodeItem(in, stored, out, &decoded, nullptr);
  if (status != kDecodeOk) return FromDecode(status);
  return decoded == length ? kPatchBlockOk : kPatchBlockInvalid;
}

}  // namespace

PatchBlockStatus ReadPatchBlock(StoredInput& in, uint32_t* budget, uint32_t max_length,
                                PatchBlock* block) {
  *block = PatchBlock{};
  uint8_t header = 0;
  if (*budget < 1) return kPatchBlockInvalid;
  if (in.ReadStored(&header, 1) != kFileOk) return kPatchBlockReadFailed;
  *budget -= 1;
  uint32_t width = patch::BlockLengthWidth(header);
  if (*budget < width) return kPatchBlockInvalid;
  uint32_t length = 0;
  if (!ReadField(in, budget, width, &length)) return kPatchBlockReadFailed;
  if (length == 0) return kPatchBlockOk;
  if (length > max_length) return kPatchBlockInvalid;
  HeapBlock<uint8_t> bytes;
  if (!bytes.Allocate(length)) return kPatchBlockOutOfMemory;
  PatchBlockStatus status = ReadBody(in, budget, header, bytes.get(), length);
  if (status != kPatchBlockOk) return status;
  block->length = length;
  block->bytes = bytes.release();
  return kPatchBlockOk;
}

}  // namespace ferry::stub
