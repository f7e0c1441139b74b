/*
 * Decodes, encodes and applies the commands of a binary delta. ApplyCommands runs an Applier,
 * which takes one command at a time from ReadCommand, gathers its literals and base bytes in the
 * output buffer and passes each full buffer on through Flush. Offsets count from the end of the
 * previous copy, so commands work only in order and from the first. EncodeCommand is the inverse
 * of ReadCommand and shares its offset forms and constants, so a change to one side needs the
 * matching change in the other.
 */
#include "format/patch.h"

#include <cstring>

#include "format/records.h"

namespace ferry::format::patch {
namespace {

constexpr uint8_t kLiteralFlag = 0x80;
constexpr uint32_t kMergedShift = 5;
constexpr uint8_t kCountMask = 0x1F;
constexpr uint8_t kLongCopyOpcode = 0x00;

// Offset forms, told apart by the first byte's top bits.
constexpr uint8_t kOffset6 = 0x80;   // 10xxxxxx: -32 to 31, no adjustment
constexpr uint8_t kOffset22 = 0xC0;  // 11xxxxxx + 2 bytes
// Each longer form starts where the shorter one stops: two-byte raw 0 means 32 and raw -1 means
// -33.
constexpr int32_t kAdjust15 = 32;
// The two-byte form reaches 16383 + 32 = 16415, so three-byte raw 0 means 16416.
constexpr int32_t kAdjust22 = 0x4020;
constexpr uint32_t kEscape22 = 0x100000;  // this 22-bit pattern announces 4 more bytes

// Flipping the sign bit and then subtracting it spreads it upwards: with 6 bits, 0x3F becomes
// 0x1F, and 31 - 32 = -1.
int32_t SignExtend(uint32_t value, int bits) {
  uint32_t sign = 1u << (bits - 1);
  return int32_t(value ^ sign) - int32_t(sign);
}

// Moves raw away from zero by the given amount; a negative amount undoes this, which PutOffset
// relies on.
int64_t Adjust(int64_t raw, int32_t by) { return raw >= 0 ? raw + by : raw - by; }

// The bytes of an offset field after its first byte.
uint32_t OffsetTail(uint8_t first) {
  if ((first & 0xC0) == kOffset6) return 0;
  if ((first & 0x80) == 0) return 1;
  return 2;
}

// Reads the offset at *pos. Returns: false when the block ends inside it.
bool ReadOffset(const uint8_t* block, size_t size, size_t* pos, int64_t* offset) {
  if (*pos >= size) return false;
  uint8_t d = block[(*pos)++];
  uint32_t tail = OffsetTail(d);
  if (size - *pos < tail) return false;
  const uint8_t* b = block + *pos;
  *pos += tail;
  if (tail == 0) {
    *offset = SignExtend(d & 0x3F, 6);
  } else if (tail == 1) {
    *offset = Adjust(SignExtend(uint32_t(d & 0x7F) << 8 | b[0], 15), kAdjust15);
  } else {
    uint32_t raw = uint32_t(d & 0x3F) << 16 | uint32_t(b[0]) << 8 | b[1];
    if (raw != kEscape22) {
      *offset = Adjust(SignExtend(raw, 22), kAdjust22);
      return true;
    }
    if (size - *pos < 4) return false;
    const uint8_t* w = block + *pos;
    *pos += 4;
    // High byte first, unlike the u16 of a long copy.
    uint32_t wide = uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3];
    *offset = Adjust(int32_t(wide), kAdjust22);
  }
  return true;
}

// Reads the opcode and its length bytes. Returns: false when the block ends inside them.
bool ReadOpcode(const uint8_t* block, size_t size, size_t* pos, Command* out) {
  uint8_t c = block[(*pos)++];
  if (c & kLiteralFlag) {
    uint32_t merged = (c >> kMergedShift) & 0x3;
    // Bits 5 and 6 carry 1 to 3 literals joined to a copy: 0xA3 is 1 literal and a copy of 5.
    if (merged == 0) {
      out->literals = (c & kCountMask) + 1u;
    } else {
      out->literals = merged;
      out->copy = (c & kCountMask) + 2u;
    }
  } else if (c != kLongCopyOpcode) {
    out->copy = c + 1u;
  } else {
    if (size - *pos < 2) return false;
    out->copy = uint32_t(block[*pos] | block[*pos + 1] << 8) + kLongCopyBias;
    *pos += 2;
  }
  return true;
}

// Applies the commands, one buffer of output at a time, to one base and output.
class Applier {
 public:
  Applier(const PatchInput& in, PatchBase& base, PatchOutput& out)
      : in_(in), base_(base), out_(out), base_size_(base.Size()) {}

  ApplyStatus Run(PatchResult* result) {
    size_t pos = 0;
    while (pos < in_.command_size) {
      Command command;
      if (!ReadCommand(in_.commands, in_.command_size, &pos, &command)) return kApplyInvalid;
      ApplyStatus status = Execute(command);
      if (status != kApplyOk) return status;
      if (!out_.Progress(written_)) return kApplyCancelled;
    }
    // Writes out what is left in a partly filled buffer. Failures inside the loop return before
    // the result is set.
    ApplyStatus status = Flush();
    *result = PatchResult{written_, checksum_};
    return status;
  }

 private:
  ApplyStatus Execute(const Command& command) {
    if (command.literals) {
      if (in_.data == nullptr || in_.data_size == 0) return kApplyNoDataBlock;
      if (in_.data_size - data_pos_ < command.literals) return kApplyInvalid;
      ApplyStatus status = Emit(in_.data + data_pos_, command.literals);
      data_pos_ += command.literals;
      if (status != kApplyOk) return status;
    }
    if (command.copy == 0) return kApplyOk;
    // A long copy can encode up to 65535 + 129 = 65664 bytes, more than read_buffer holds.
    if (command.copy > kReadBufferSize) return kApplyInvalid;
    // 64 bits hold every sum of position and offset, so a negative start shows up instead of
    // wrapping.
    int64_t start = int64_t(base_pos_) + command.offset;
    // The order matters: the unsigned subtraction cannot wrap only once start is known to lie
    // within the base.
    if (start < 0 || start > int64_t(base_size_) || base_size_ - uint32_t(start) < command.copy) {
      return kApplyInvalid;
    }
    base_pos_ = uint32_t(start);
    if (!base_.ReadAt(base_pos_, in_.read_buffer, command.copy)) return kApplyBaseReadFailed;
    base_pos_ += command.copy;
    return Emit(in_.read_buffer, command.copy);
  }

  ApplyStatus Emit(const uint8_t* bytes, uint32_t count) {
    // Keeps written_ + filled_ within 32 bits, so the subtraction here cannot wrap on later calls.
    if (count > 0xFFFFFFFFu - written_ - filled_) return kApplyInvalid;
    while (count > 0) {
      uint32_t room = kOutputBufferSize - filled_;
      uint32_t n = count < room ? count : room;
      std::memcpy(in_.output_buffer + filled_, bytes, n);
      filled_ += n;
      bytes += n;
      count -= n;
      if (filled_ == kOutputBufferSize) {
        ApplyStatus status = Flush();
        if (status != kApplyOk) return status;
      }
    }
    return kApplyOk;
  }

  // The checksum runs on from buffer to buffer, so it does not depend on where the output is
  // split. With nothing buffered, Write is not called.
  ApplyStatus Flush() {
    if (filled_ == 0) return kApplyOk;
    checksum_ = PayloadChecksum(in_.output_buffer, filled_, checksum_);
    written_ += filled_;
    uint32_t count = filled_;
    filled_ = 0;
    return out_.Write(in_.output_buffer, count);
  }

  const PatchInput& in_;
  PatchBase& base_;
  PatchOutput& out_;
  uint32_t base_size_;
  // End of the previous copy, from which the next offset counts; literals do not move it.
  uint32_t base_pos_ = 0;
  size_t data_pos_ = 0;
  uint32_t filled_ = 0;
  uint32_t written_ = 0;
  uint32_t checksum_ = 0;
};

// Writes the offset field. Returns: its size.
uint32_t PutOffset(uint8_t* out, int64_t offset) {
  uint32_t size = OffsetFieldSize(offset);
  if (size == 1) {
    out[0] = uint8_t(kOffset6 | (uint32_t(offset) & 0x3F));
  } else if (size == 2) {
    uint32_t raw = uint32_t(Adjust(offset, -kAdjust15)) & 0x7FFF;
    out[0] = uint8_t(raw >> 8);
    out[1] = uint8_t(raw);
  } else if (size == 3) {
    uint32_t raw = uint32_t(Adjust(offset, -kAdjust22)) & 0x3FFFFF;
    out[0] = uint8_t(kOffset22 | (raw >> 16));
    out[1] = uint8_t(raw >> 8);
    out[2] = uint8_t(raw);
  } else {
    uint32_t wide = uint32_t(int32_t(Adjust(offset, -kAdjust22)));
    out[0] = uint8_t(kOffset22 | (kEscape22 >> 16));
    out[1] = out[2] = 0;
    for (int i = 0; i < 4; ++i) out[3 + i] = uint8_t(wide >> (24 - 8 * i));
  }
  return size;
}

}  // namespace

bool ReadCommand(const uint8_t* block, size_t size, size_t* pos, Command* out) {
  // Works on a copy of the position, so a truncated command leaves both *pos and *out as they
  // were.
  size_t at = *pos;
  Command command;
  if (at >= size || !ReadOpcode(block, size, &at, &command)) return false;
  if (command.copy && !ReadOffset(block, size, &at, &command.offset)) return false;
  *pos = at;
  *out = command;
  return true;
}

uint32_t OffsetFieldSize(int64_t offset) {
  if (offset >= -32 && offset <= 31) return 1;
  if (offset >= -(0x4000 + kAdjust15) && offset <= 0x3FFF + kAdjust15) return 2;
  int64_t raw = offset >= 0 ? offset - kAdjust22 : offset + kAdjust22;
  // Raw 0x100000 is taken by the escape, so offset 1048576 + 16416 = 1064992 needs the 7-byte form
  // although its value would fit in 3.
  if (raw >= -0x200000 && raw <= 0x1FFFFF && raw != int64_t(kEscape22)) return 3;
  return 7;
}

uint32_t EncodeCommand(uint8_t out[kMaxCommandSize], uint32_t literals, uint32_t copy,
                       int64_t offset) {
  if (copy == 0) {
    out[0] = uint8_t(kLiteralFlag | (literals - 1));
    return 1;
  }
  uint32_t n = 1;
  if (literals) {
    out[0] = uint8_t(kLiteralFlag | literals << kMergedShift | (copy - 2));
  } else if (copy <= kMaxShortCopy) {
    // A copy of 1 would become 0x00, the long-copy opcode, hence the minimum of 2.
    out[0] = uint8_t(copy - 1);
  } else {
    uint32_t extra = copy - kLongCopyBias;
    out[0] = kLongCopyOpcode;
    out[1] = uint8_t(extra);
    out[2] = uint8_t(extra >> 8);
    n = 3;
  }
  return n + PutOffset(out + n, offset);
}

ApplyStatus ApplyCommands(const PatchInput& in, PatchBase& base, PatchOutput& out,
                          PatchResult* result) {
  Applier applier(in, base, out);
  return applier.Run(result);
}

}  // namespace ferry::format::patch
