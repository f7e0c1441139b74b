// Decoding of stored items: one method byte (0 copy, 1 zlib, 2 bzip2, 3 LZMA) and the
// stream, and of the solid blocks that hold many files in one item. Portable: input comes through StoredInput (on Windows ReadStored, which also
// crosses volumes and pumps messages), file output through DecodedOutput, so the
// decoders run natively under test with any chunking of the input.
#pragma once
#include <cstdint>

#include "common/status.h"

namespace ferry::stub {

// Decoders (DecodeItem, DecodeToFile, ...).
enum class DecodeStatus {
  kOk,
  kDataError,    // invalid method byte, decoder error, failed read of the method
  kOutOfMemory,
  kReadError,    // a failed read of the source
  kWriteError,   // a failed write of the destination file
};

inline constexpr uint32_t kDecodeInputChunk = 8192;
inline constexpr uint32_t kDecodeOutputChunk = 12288;

class StoredInput {
 public:
  // Returns: kOk when all `count` bytes were read, kReadFailed otherwise.
  virtual FileStatus ReadStored(uint8_t* buffer, uint32_t count) = 0;

 protected:
  ~StoredInput() = default;
};

class DecodedOutput {
 public:
  // Returns: kOk, kWriteFailed or kWriteShort.
  virtual FileStatus Write(const uint8_t* bytes, uint32_t count) = 0;

 protected:
  ~DecodedOutput() = default;
};

// Decodes the item of `stored_size` bytes (method byte included) into `out`, in blocks
// of at most 12,288 bytes. *decoded_size and *checksum (when given) start at 0 and end
// as the number of bytes written and their PayloadChecksum.
// Returns: kOk, or the DecodeStatus of the first failure.
DecodeStatus DecodeItem(StoredInput& in, uint32_t stored_size, DecodedOutput& out,
               uint32_t* decoded_size, uint32_t* checksum);

// Decodes the item straight into `block`, writing at most `decoded_size` bytes. A stream
// that would produce more is a data error; one that ends early leaves the rest of the
// block as it was.
// Returns: kOk, or the DecodeStatus of the first failure.
DecodeStatus DecodeItemToMemory(StoredInput& in, uint8_t* block, uint32_t decoded_size,
                       uint32_t stored_size);

// A source of payload bytes that can also be positioned (solid blocks read on where
// they stopped, after other items may have moved the source).
class PayloadInput : public StoredInput {
 public:
  // Returns: true when the source is at payload offset `offset`.
  virtual bool Seek(uint32_t offset) = 0;

 protected:
  ~PayloadInput() = default;
};

// The decoded bytes [offset, offset + size) of the solid block stored as the item of
// `stored_size` bytes at `payload_offset`.
struct BlockRange {
  uint32_t payload_offset = 0;
  uint32_t stored_size = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Writes the range's bytes into `out`. The block stays open between calls, so that its
// files are decoded once, in order: a range at or after the end of the last one decodes
// on from there (the bytes in between are decoded and dropped); another block, or an
// earlier range, starts the block's item again from its beginning. *checksum (when
// given) receives the PayloadChecksum of the range's bytes.
// Returns: kOk when exactly `size` bytes were written; otherwise the failure, and the
// block is closed (a stream that ends inside the range is kDataError).
DecodeStatus DecodeBlockRange(PayloadInput& in, const BlockRange& range, DecodedOutput& out,
                              uint32_t* checksum);

// Frees the open block's decoder and buffers (at once, or when the decoding that is
// under way, and pumping window messages, returns).
void CloseBlock();

// "FERRY-DECODERS:" and the method names this installer decodes, comma-separated.
extern const char kDecoderTag[];
inline constexpr uint32_t kDecoderTagPrefix = 15;

// The message pump countdown of ReadStored: decreases *countdown by `requested`.
// Returns: true (with *countdown back at 4096) when it reached 0 or below.
bool PumpCountdownExpired(int32_t* countdown, uint32_t requested);
inline constexpr int32_t kPumpInterval = 4096;

}  // namespace ferry::stub
