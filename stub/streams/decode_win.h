// The decoders over Win32 handles: ReadStored (crossing into the next volume when the
// payload source runs out, pumping window messages every 4096 bytes), DecodeToFile and
// DecodeToMemory. The source handle is passed by reference because reading may move on
// to the next volume, which replaces it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "common/status.h"
#include "streams/decode.h"

namespace ferry::stub {

// Returns: kOk when all `count` bytes were read, kReadFailed otherwise.
FileStatus ReadStored(HANDLE* source, void* buffer, uint32_t count);

// The payload source's handle, for reading with ReadStored (which may replace it with
// the next volume's).
HANDLE* PayloadSource();

// A stored item's bytes, read with ReadStored from `*source`.
class HandleInput final : public StoredInput {
 public:
  explicit HandleInput(HANDLE* source) : source_(source) {}
  FileStatus ReadStored(uint8_t* buffer, uint32_t count) override;

 private:
  HANDLE* source_;
};

// Decodes the stored item at the source's position into `destination`. *size and
// *checksum (when given) receive the bytes written and their PayloadChecksum.
// Returns: kOk, or the DecodeStatus of the first failure.
DecodeStatus DecodeToFile(HANDLE destination, HANDLE* source, uint32_t stored_size, uint32_t* size,
                 uint32_t* checksum);

// Decodes the range of a solid block from the payload into `destination` (see
// DecodeBlockRange). *size and *checksum receive the bytes written and their checksum.
// Returns: kOk, or the DecodeStatus of the first failure.
DecodeStatus DecodeBlockToFile(HANDLE destination, const BlockRange& range, uint32_t* size,
                               uint32_t* checksum);

// Decodes into `block`, which holds at least `decoded_size` bytes.
// Returns: kOk, or the DecodeStatus of the first failure.
DecodeStatus DecodeToMemory(uint8_t* block, HANDLE* source, uint32_t decoded_size,
                   uint32_t stored_size);

}  // namespace ferry::stub
