// Decoding of stored items: one method byte (1 zlib, 2 bzip2) and the compressed
// stream. Portable: input comes through StoredInput (on Windows ReadStored, which also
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

// The message pump countdown of ReadStored: decreases *countdown by `requested`.
// Returns: true (with *countdown back at 4096) when it reached 0 or below.
bool PumpCountdownExpired(int32_t* countdown, uint32_t requested);
inline constexpr int32_t kPumpInterval = 4096;

}  // namespace ferry::stub
