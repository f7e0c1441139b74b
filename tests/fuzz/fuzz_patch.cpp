// Patch data as the installer reads it: the two blocks through the block reader (raw or
// stored items, bounded by the entry's stored size), then the commands against a fixed
// base, with bounded output. Every overrun must end as a status, never as a read
// outside the blocks or the base.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bytes_input.h"
#include "common/memory.h"
#include "format/patch.h"
#include "streams/patch_blocks.h"

namespace {

using namespace ferry::stub;
namespace patch = ferry::format::patch;

// The base every seed's patch was made against (tests/fuzz/make-seeds.py makes the same).
constexpr uint32_t kBaseSize = 4096;

using fuzzing::BytesInput;

class FixedBase final : public patch::PatchBase {
 public:
  FixedBase() {
    for (uint32_t i = 0; i < kBaseSize; ++i) bytes_[i] = uint8_t(i * 131 + (i >> 7));
  }
  uint32_t Size() override { return kBaseSize; }
  bool ReadAt(uint32_t position, uint8_t* buffer, uint32_t count) override {
    if (position > kBaseSize || count > kBaseSize - position) __builtin_trap();  // asked outside
    std::memcpy(buffer, bytes_ + position, count);
    return true;
  }

 private:
  uint8_t bytes_[kBaseSize];
};

// Refuses more than the entry's file size, like a full disk.
class BoundedOutput final : public patch::PatchOutput {
 public:
  explicit BoundedOutput(uint32_t limit) : left_(limit) {}
  patch::ApplyStatus Write(const uint8_t*, uint32_t count) override {
    if (count > left_) return patch::kApplyWriteShort;
    left_ -= count;
    return patch::kApplyOk;
  }

 private:
  uint32_t left_;
};

}  // namespace

// The first two bytes give the entry's file size; the rest is its stored patch data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0xFFFFFFFFu) return 0;
  uint32_t file_size = uint32_t(data[0] | data[1] << 8);
  BytesInput in(data + 2, size - 2);
  uint32_t budget = uint32_t(size - 2);
  PatchBlock commands, literals;
  if (ReadPatchBlock(in, &budget, patch::MaxCommandBytes(file_size), &commands) ==
          PatchBlockStatus::kOk &&
      ReadPatchBlock(in, &budget, file_size, &literals) == PatchBlockStatus::kOk) {
    std::vector<uint8_t> output(patch::kOutputBufferSize), read(patch::kReadBufferSize);
    patch::PatchInput input{commands.bytes, commands.length, literals.bytes, literals.length,
                            output.data(), read.data()};
    FixedBase base;
    BoundedOutput out(file_size);
    patch::PatchResult result;
    patch::ApplyCommands(input, base, out, &result);
  }
  Free(&commands.bytes);
  Free(&literals.bytes);
  return 0;
}
