// The decoders over Win32 handles: ReadStored (crossing into the next volume when the
// payload source runs out, pumping window messages every 4096 bytes), DecodeToFile and
// DecodeToMemory. The source handle is passed by reference because reading may move on
// to the next volume, which replaces it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "common/status.h"

namespace ferry::stub {

// 0 when all `count` bytes were read, 1 otherwise.
int ReadStored(HANDLE* source, void* buffer, uint32_t count);

// Decodes the stored item at the source's position into `destination`. *size and
// *checksum (when given) receive the bytes written and their PayloadChecksum.
// Returns a DecodeStatus.
int DecodeToFile(HANDLE destination, HANDLE* source, uint32_t stored_size, uint32_t* size,
                 uint32_t* checksum);

// Decodes into `block`, which holds at least `decoded_size` bytes. Returns a DecodeStatus.
int DecodeToMemory(uint8_t* block, HANDLE* source, uint32_t decoded_size,
                   uint32_t stored_size);

}  // namespace ferry::stub
