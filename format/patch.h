// Patch data: a new file as a copy-and-insert delta against a base file. The patch is a
// command block followed by a data block; each command inserts literal bytes taken in
// order from the data block and/or copies a run of base bytes, addressed relative to the
// end of the previous copy. Shared by the builder (which writes commands) and the stub
// and `ferry extract` (which apply them). Portable: no file I/O; the base and the output
// come through small interfaces and every buffer belongs to the caller.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::format::patch {

// Block header bits. A block is: header u8, length (u16 or u32), then, when compressed
// and the length is not 0, the stored size (u16 or u32) and a stored item; when not
// compressed, the `length` bytes themselves. Length 0 is an empty block with nothing
// after the length.
inline constexpr uint8_t kBlockCompressed = 0x1;
inline constexpr uint8_t kBlockLengthU32 = 0x2;
inline constexpr uint8_t kBlockStoredU32 = 0x4;
inline uint32_t BlockLengthWidth(uint8_t header) { return header & kBlockLengthU32 ? 4 : 2; }
inline uint32_t BlockStoredWidth(uint8_t header) { return header & kBlockStoredU32 ? 4 : 2; }

// The most command bytes a new file of `file_size` bytes can need: every command emits
// at least one byte and takes at most 10 bytes. A longer command block is invalid data.
inline uint32_t MaxCommandBytes(uint32_t file_size) {
  return file_size > 0xFFFFFFFFu / 10 ? 0xFFFFFFFFu : 10 * file_size;
}

// Working storage of the applier.
inline constexpr uint32_t kOutputBufferSize = 32768;
inline constexpr uint32_t kReadBufferSize = 65536;  // also the longest copy accepted

// Command limits.
inline constexpr uint32_t kMaxLiteralRun = 32;        // literal-only command
inline constexpr uint32_t kMaxMergedLiterals = 3;     // literals carried by a copy command
inline constexpr uint32_t kMaxMergedCopy = 33;        // copy length of such a command
inline constexpr uint32_t kMaxShortCopy = 128;        // copy-only, one opcode byte
inline constexpr uint32_t kLongCopyBias = 129;        // opcode 0x00: u16 + 129

// One decoded command.
struct Command {
  uint32_t literals = 0;  // bytes taken from the data block, emitted first
  uint32_t copy = 0;      // base bytes copied after the literals; 0: no copy
  int64_t offset = 0;     // the copy starts at base position + offset
};

// Reads the command at *pos of a command block of `size` bytes and moves *pos past it.
// Returns: false when the block ends inside the command (*pos is left as it was).
bool ReadCommand(const uint8_t* block, size_t size, size_t* pos, Command* out);

// The longest command: opcode 0x00, its u16, and the 32-bit offset escape.
inline constexpr uint32_t kMaxCommandSize = 10;

// Writes a command in its shortest form into `out`. `literals` is 1 to 32 when `copy`
// is 0, and 0 to 3 with `copy` 2 to 33 otherwise; `copy` alone is 2 to 65,536.
// Returns: the number of bytes written.
uint32_t EncodeCommand(uint8_t out[kMaxCommandSize], uint32_t literals, uint32_t copy,
                       int64_t offset);

// Bytes the offset field takes for `offset` (1, 2, 3 or 7).
uint32_t OffsetFieldSize(int64_t offset);

// How applying a patch ended. The install error each maps to is the stub's business.
enum ApplyStatus : int {
  kApplyOk = 0,
  kApplyInvalid = 1,        // an overrun of the command, data or base bytes, a bad copy
  kApplyNoDataBlock = 2,    // a literal command while the data block is empty
  kApplyBaseReadFailed = 3, // the base run could not be read
  kApplyWriteFailed = 4,    // the output could not be written
  kApplyWriteShort = 5,     // the output was written short (disk full)
  kApplyCancelled = 6,      // the output asked to stop
};

// The base file, read run by run at absolute positions.
class PatchBase {
 public:
  virtual uint32_t Size() = 0;
  // Returns: true when all `count` bytes at `position` were read into `buffer`.
  virtual bool ReadAt(uint32_t position, uint8_t* buffer, uint32_t count) = 0;

 protected:
  ~PatchBase() = default;
};

// Where the new file goes, 32,768 bytes at a time (the last write may be shorter).
class PatchOutput {
 public:
  // Returns: kApplyOk, kApplyWriteFailed or kApplyWriteShort.
  virtual ApplyStatus Write(const uint8_t* bytes, uint32_t count) = 0;
  // After each command, with the number of bytes written so far.
  // Returns: false to stop (kApplyCancelled).
  virtual bool Progress(uint32_t written) {
    (void)written;
    return true;
  }

 protected:
  ~PatchOutput() = default;
};

// Decoded blocks and the caller's buffers (kOutputBufferSize and kReadBufferSize bytes).
struct PatchInput {
  const uint8_t* commands = nullptr;
  size_t command_size = 0;
  const uint8_t* data = nullptr;  // null or empty: no data block
  size_t data_size = 0;
  uint8_t* output_buffer = nullptr;
  uint8_t* read_buffer = nullptr;
};

// What was written: its size and PayloadChecksum.
struct PatchResult {
  uint32_t size = 0;
  uint32_t checksum = 0;
};

// Runs the command block against `base`, writing the new file to `out` (at most 4 GiB:
// more is invalid data). Every count and
// position is checked before use: a command that needs more command, literal or base
// bytes than there are, a copy longer than the read buffer or a base position outside
// the base file is kApplyInvalid.
// Returns: kApplyOk, or the status of the first failure.
ApplyStatus ApplyCommands(const PatchInput& in, PatchBase& base, PatchOutput& out,
                          PatchResult* result);

}  // namespace ferry::format::patch
