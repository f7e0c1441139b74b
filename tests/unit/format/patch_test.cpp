// The patch command decoder: every opcode and offset form at its limits, output in whole
// 32,768-byte writes, and every overrun of the command, data and base bytes rejected
// before anything is read out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/patch.h"
#include "format/records.h"

namespace ferry::format::patch {
namespace {

using Bytes = std::vector<uint8_t>;

// The i / 251 term keeps the bytes from repeating every 256 positions: byte 0 is 0 but byte 256 is
// 1. Without it, a copy from a place 256 bytes off would look correct.
Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + i / 251);
  return b;
}

Bytes Slice(const Bytes& b, size_t from, size_t n) { return Bytes(b.begin() + ptrdiff_t(from), b.begin() + ptrdiff_t(from + n)); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A base file held in memory. ReadAt reports a range that leaves the base as a test failure, so
// the decoder has to check its bounds before it asks for bytes. The sum is made in size_t, where a
// large position cannot wrap on a 64-bit build.
class VectorBase final : public PatchBase {
 public:
  explicit VectorBase(const Bytes& bytes) : bytes_(bytes) {}
  uint32_t Size() override { return uint32_t(bytes_.size()); }
  bool ReadAt(uint32_t position, uint8_t* buffer, uint32_t count) override {
    EXPECT_LE(size_t(position) + count, bytes_.size()) << "read outside the base";
    if (fail_reads) return false;
    std::memcpy(buffer, bytes_.data() + position, count);
    return true;
  }
  bool fail_reads = false;

 private:
  // A reference, not a copy, so the vector passed in must outlive this object.
  const Bytes& bytes_;
};

class VectorOutput final : public PatchOutput {
 public:
  // The size is recorded before the failure check, so a refused write still appears in writes
  // while out stays unchanged.
  ApplyStatus Write(const uint8_t* bytes, uint32_t count) override {
    writes.push_back(count);
    if (fail != kApplyOk) return fail;
    out.insert(out.end(), bytes, bytes + count);
    return kApplyOk;
  }
  Bytes out;
  std::vector<uint32_t> writes;
  ApplyStatus fail = kApplyOk;
};

struct Outcome {
  ApplyStatus status;
  Bytes out;
  std::vector<uint32_t> writes;
  PatchResult result;
};

Outcome Apply(const Bytes& commands, const Bytes& data, const Bytes& base) {
  Bytes output(kOutputBufferSize), read(kReadBufferSize);
  // An empty data vector is passed as a null pointer, which is how a case says that there is no
  // data block. The decoder works in the two buffers supplied here and does not own them.
  PatchInput in{commands.data(), commands.size(), data.empty() ? nullptr : data.data(), data.size(),
                output.data(), read.data()};
  VectorBase b(base);
  VectorOutput o;
  Outcome run;
  run.status = ApplyCommands(in, b, o, &run.result);
  run.out = o.out;
  run.writes = o.writes;
  return run;
}

// 81,952 bytes, enough for the longest copy of 65,536, for the 70,000-byte output, and for a copy
// that starts at 0x4020.
const Bytes kBase = Counting(0x4020 + 0x10000);
const Bytes kData = Counting(64);

struct Case {
  const char* name;
  Bytes commands;
  Bytes expected;
};

// Opcodes 0x80 to 0x9F insert the low five bits plus 1 literals. From 0xA0 up, bits 5 and 6 count
// 1 to 3 literals and the low five bits plus 2 give the copy: 0xBF is 1 literal and 31 + 2 = 33
// bytes. 0x01 to 0x7F copy the opcode plus 1. 0x00 takes a 16-bit length, low byte first, plus
// 129: 0x7F 0xFF is 65,407 + 129 = 65,536.
TEST(PatchCommands, EveryOpcodeAndOffsetForm) {
  // An offset counts from where the previous copy ended in the base, at first 0, and literals do
  // not move that point. The longer forms are stored high byte first and skip the range of the
  // shorter ones: the 15-bit form moves values 32 further from zero, so 0x7F 0xFF is -1 - 32 =
  // -33, and the 22-bit form moves them by 0x4020. 0xD0 0x00 0x00 announces a 32-bit value with
  // the same 0x4020 shift, so 5 becomes 0x4025.
  const Case cases[] = {
      {"0x9F inserts 32 literal bytes", {0x9F}, Slice(kData, 0, 32)},
      {"0x80 inserts one literal byte", {0x80}, Slice(kData, 0, 1)},
      {"0xE0 inserts 3 literals, copies 2", {0xE0, 0x80}, Join({Slice(kData, 0, 3), Slice(kBase, 0, 2)})},
      {"0xBF merged: 1 literal, copy 33", {0xBF, 0x80}, Join({Slice(kData, 0, 1), Slice(kBase, 0, 33)})},
      {"0x01 copies 2", {0x01, 0x80}, Slice(kBase, 0, 2)},
      {"0x7F copies 128", {0x7F, 0x80}, Slice(kBase, 0, 128)},
      {"0x00 0x00 0x00 copies 129", {0x00, 0x00, 0x00, 0x80}, Slice(kBase, 0, 129)},
      {"0x00 0x7F 0xFF copies 65,536", {0x00, 0x7F, 0xFF, 0x80}, Slice(kBase, 0, 65536)},
      {"offset 0xBF is -1: overlapping runs", {0x03, 0x80, 0x01, 0xBF}, Join({Slice(kBase, 0, 4), Slice(kBase, 3, 2)})},
      {"offset 0x9F is +31", {0x01, 0x9F}, Slice(kBase, 31, 2)},
      {"offset 0xA0 is -32", {0x27, 0x80, 0x01, 0xA0}, Join({Slice(kBase, 0, 40), Slice(kBase, 8, 2)})},
      {"offset 0x00 0x00 is +32", {0x01, 0x00, 0x00}, Slice(kBase, 32, 2)},
      {"offset 0x3F 0xFF is +16,415", {0x01, 0x3F, 0xFF}, Slice(kBase, 16415, 2)},
      {"offset 0x7F 0xFF is -33", {0x27, 0x80, 0x01, 0x7F, 0xFF}, Join({Slice(kBase, 0, 40), Slice(kBase, 7, 2)})},
      {"offset 0xC0 0x00 0x00 is +0x4020", {0x01, 0xC0, 0x00, 0x00}, Slice(kBase, 0x4020, 2)},
      {"offset 0xFF 0xFF 0xFF is -0x4021",
       {0x00, 0x7F, 0xFF, 0x80, 0x01, 0xFF, 0xFF, 0xFF},
       Join({Slice(kBase, 0, 65536), Slice(kBase, 65536 - 0x4021, 2)})},
      {"22-bit escape: a 32-bit offset, adjusted", {0x01, 0xD0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}, Slice(kBase, 0x4025, 2)},
      {"22-bit escape, negative",
       {0x00, 0x7F, 0xFF, 0x80, 0x01, 0xD0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFB},
       Join({Slice(kBase, 0, 65536), Slice(kBase, 65536 - 5 - 0x4020, 2)})},
      {"literals then a copy from where the last one ended",
       {0x83, 0x03, 0x80, 0x01, 0x80},
       Join({Slice(kData, 0, 4), Slice(kBase, 0, 4), Slice(kBase, 4, 2)})},
      {"an empty command block makes an empty file", {}, {}},
  };
  for (const Case& c : cases) {
    Outcome run = Apply(c.commands, kData, kBase);
    EXPECT_EQ(run.status, kApplyOk) << c.name;
    EXPECT_EQ(run.out, c.expected) << c.name;
    EXPECT_EQ(run.result.size, c.expected.size()) << c.name;
    // The reported size and checksum must describe the bytes that were written, also for the empty
    // file, where the checksum runs over nothing.
    EXPECT_EQ(run.result.checksum, PayloadChecksum(c.expected.data(), c.expected.size(), 0)) << c.name;
  }
}

TEST(PatchCommands, OutputGoesOutInWholeBuffers) {
  // 70,000 bytes: two full buffers and the 4,464 bytes left.
  Bytes commands = {0x00, 0x7F, 0xFF, 0x80, 0x00, uint8_t(4335 & 0xFF), uint8_t(4335 >> 8), 0x80};
  // The first copy fills two buffers exactly, and the second adds 4,335 + 129 = 4,464 bytes, which
  // go out when the commands end. Neither command inserts literals, so no data block is needed.
  Outcome run = Apply(commands, {}, kBase);
  ASSERT_EQ(run.status, kApplyOk);
  EXPECT_EQ(run.writes, (std::vector<uint32_t>{32768, 32768, 4464}));
  EXPECT_EQ(run.out, Slice(kBase, 0, 70000));
}

// Each row goes just past one limit. The merged row asks for 4 + 3 literals from 5 bytes, 0x28
// copies 41 bytes from a base of 40, and 0x00 0x80 0xFF means 65,537 bytes, one more than the
// longest copy allowed. The last two offsets leave the signed 32-bit range once 0x4020 is added or
// subtracted, so a 32-bit sum could wrap back to a valid position.
TEST(PatchCommands, OverrunsAreInvalidData) {
  const Bytes small = Counting(40);
  const struct {
    const char* name;
    Bytes commands;
    size_t data_size;
    // Refers to kBase or small, both of which outlive the table, so no row copies the large base.
    const Bytes& base;
    ApplyStatus status;
  } cases[] = {
      {"opcode 0x00 without its length", {0x00, 0x01}, 8, kBase, kApplyInvalid},
      {"a copy without its offset", {0x01}, 8, kBase, kApplyInvalid},
      {"a 15-bit offset cut short", {0x01, 0x00}, 8, kBase, kApplyInvalid},
      {"a 22-bit offset cut short", {0x01, 0xC0, 0x00}, 8, kBase, kApplyInvalid},
      {"the 32-bit escape cut short", {0x01, 0xD0, 0x00, 0x00, 0x00, 0x00, 0x00}, 8, kBase, kApplyInvalid},
      {"more literals than the data block holds", {0x83, 0x80}, 3, kBase, kApplyInvalid},
      {"merged literals past the data block", {0x83, 0xE0, 0x80}, 5, kBase, kApplyInvalid},
      {"a literal without a data block", {0x80}, 0, kBase, kApplyNoDataBlock},
      {"a copy before the base's start", {0x01, 0xBF}, 8, kBase, kApplyInvalid},
      {"a copy past the base's end", {0x28, 0x80}, 8, small, kApplyInvalid},
      {"a copy that starts past the base's end", {0x01, 0x00, 0x10}, 8, small, kApplyInvalid},
      {"a copy longer than the read buffer", {0x00, 0x80, 0xFF, 0x80}, 8, kBase, kApplyInvalid},
      {"a 32-bit offset far outside",
       {0x01, 0xD0, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF}, 8, kBase, kApplyInvalid},
      {"a 32-bit offset far before",
       {0x01, 0xD0, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}, 8, kBase, kApplyInvalid},
  };
  for (const auto& c : cases) {
    // A data_size of 0 gives an empty slice, which Apply turns into a null data block; that has
    // its own status, apart from a block that is too short.
    Outcome run = Apply(c.commands, Slice(kData, 0, c.data_size), c.base);
    EXPECT_EQ(run.status, c.status) << c.name;
  }
}

TEST(PatchCommands, ReadAndWriteFailuresStopTheRun) {
  // Copies two bytes from the start of the base: one read, then one write of a partly filled
  // buffer when the commands end.
  Bytes commands = {0x01, 0x80};
  Bytes output(kOutputBufferSize), read(kReadBufferSize);
  PatchInput in{commands.data(), commands.size(), nullptr, 0, output.data(), read.data()};
  PatchResult result;
  VectorBase failing(kBase);
  failing.fail_reads = true;
  VectorOutput out;
  EXPECT_EQ(ApplyCommands(in, failing, out, &result), kApplyBaseReadFailed);
  // The status that Write returns must come back unchanged, so the caller can tell a failed write
  // from a short one.
  for (ApplyStatus fail : {kApplyWriteFailed, kApplyWriteShort}) {
    VectorBase base(kBase);
    VectorOutput refusing;
    refusing.fail = fail;
    EXPECT_EQ(ApplyCommands(in, base, refusing, &result), fail);
  }
}

// Sizes are checked on both sides of each limit: 16,415 still fits the 15-bit form with 3 bytes,
// while 16,416 needs 4. An offset of 0x4020 + 0x100000 would fit 22 bits, but its bytes would be
// 0xD0 0x00 0x00, which the decoder reads as the escape, so it takes 8.
TEST(PatchCommands, EncodedCommandsTakeTheShortestFormAndDecodeBack) {
  const struct {
    uint32_t literals, copy;
    int64_t offset;
    uint32_t size;
  } cases[] = {
      {5, 0, 0, 1},          {32, 0, 0, 1},          {0, 2, 0, 2},        {0, 128, -32, 2},
      {0, 129, 31, 4},       {0, 65536, 0, 4},       {3, 33, 0, 2},       {1, 2, 32, 3},
      {0, 2, -33, 3},        {0, 2, 16415, 3},       {0, 2, -16416, 3},   {0, 2, 16416, 4},
      {0, 2, -16417, 4},     {0, 2, 0x4020 + 0x1FFFFF, 4},              {0, 2, -0x4020 - 0x200000, 4},
      {0, 2, 0x4020 + 0x100000, 8},  // the escape pattern itself needs the wide form
      {0, 2, 0x4020 + 0x200000, 8},  {0, 2, -0x4021 - 0x200000, 8},     {0, 2, 0x7FFFFFFF, 8},
  };
  for (const auto& c : cases) {
    uint8_t bytes[kMaxCommandSize];
    uint32_t n = EncodeCommand(bytes, c.literals, c.copy, c.offset);
    std::string name = std::to_string(c.literals) + "/" + std::to_string(c.copy) + "/" + std::to_string(c.offset);
    EXPECT_EQ(n, c.size) << name;
    size_t pos = 0;
    Command command;
    ASSERT_TRUE(ReadCommand(bytes, n, &pos, &command)) << name;
    // The decoder must use up exactly the bytes written, or the next command in a stream would
    // start at the wrong place.
    EXPECT_EQ(pos, n) << name;
    EXPECT_EQ(command.literals, c.literals) << name;
    EXPECT_EQ(command.copy, c.copy) << name;
    // A command without a copy stores no offset, so there is nothing to compare.
    if (c.copy) {
      EXPECT_EQ(command.offset, c.offset) << name;
    }
  }
}

}  // namespace
}  // namespace ferry::format::patch
