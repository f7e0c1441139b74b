/*
 * Connects the portable decoders to Win32 handles and to a payload split over volumes. Each decode
 * wraps its source and destination in small adapters, whose reads end in ReadStored; that follows
 * the payload from volume to volume and pumps window messages on the way. The position is shared
 * through g_reading, so its count of bytes left must match the open volume.
 */
#include "streams/decode_win.h"

#include "common/file_win.h"
#include "common/pump_win.h"
#include "streams/decode.h"
#include "streams/reading_state.h"
#include "streams/volumes.h"

namespace ferry::stub {

// Reads `count` payload bytes, bounded by what the current volume still holds, moving
// on to the next volume as often as needed.
static FileStatus ReadPayload(HANDLE* source, uint8_t* buffer, uint32_t count) {
  while (count > 0) {
    // An exact fit ends here without opening another volume, so the payload's last byte needs no
    // successor. With 30 bytes left and 100 wanted, the code below reads 30, opens the next volume
    // and loops for the other 70.
    if (count <= g_reading.bytes_left_in_volume) {
      if (ReadFromFile(*source, buffer, count) != FileStatus::kOk) return FileStatus::kReadFailed;
      g_reading.bytes_left_in_volume -= count;
      return FileStatus::kOk;
    }
    uint32_t part = g_reading.bytes_left_in_volume;
    if (part && ReadFromFile(*source, buffer, part) != FileStatus::kOk) {
      return FileStatus::kReadFailed;
    }
    g_reading.bytes_left_in_volume = 0;
    buffer += part;
    count -= part;
    void* next = *source;
    if (OpenNextVolume(&next) != PayloadStatus::kOk) return FileStatus::kReadFailed;
    *source = static_cast<HANDLE>(next);
  }
  return FileStatus::kOk;
}

FileStatus ReadStored(HANDLE* source, void* buffer, uint32_t count) {
  FileStatus status;
  // Other handles bypass the volume count. The null test keeps a null handle from matching an
  // unset payload source.
  if (*source != g_reading.payload_source || g_reading.payload_source == nullptr)
    status = ReadFromFile(*source, buffer, count);
  else
    status = ReadPayload(source, static_cast<uint8_t*>(buffer), count);
  // Failed reads count too. A full 8192-byte chunk takes the countdown below 0 from any value up
  // to 4096, so it pumps each time.
  if (PumpCountdownExpired(&g_reading.pump_countdown, count)) PumpMessages();
  return status;
}

HANDLE* PayloadSource() { return reinterpret_cast<HANDLE*>(&g_reading.payload_source); }

FileStatus HandleInput::ReadStored(uint8_t* buffer, uint32_t count) {
  return ::ferry::stub::ReadStored(source_, buffer, count);
}

namespace {

class HandleOutput final : public DecodedOutput {
 public:
  explicit HandleOutput(HANDLE file) : file_(file) {}
  FileStatus Write(const uint8_t* bytes, uint32_t count) override {
    return WriteToFile(file_, bytes, count);
  }

 private:
  HANDLE file_;
};

// The payload, read across volumes and positioned by payload offset.
class PayloadSourceInput final : public PayloadInput {
 public:
  FileStatus ReadStored(uint8_t* buffer, uint32_t count) override {
    return ::ferry::stub::ReadStored(PayloadSource(), buffer, count);
  }
  bool Seek(uint32_t offset) override { return SeekPayload(offset) == PayloadStatus::kOk; }
};

}  // namespace

DecodeStatus DecodeToFile(HANDLE destination, HANDLE* source, uint32_t stored_size, uint32_t* size,
                 uint32_t* checksum) {
  HandleInput in(source);
  HandleOutput out(destination);
  return DecodeItem(in, stored_size, out, size, checksum);
}

DecodeStatus DecodeBlockToFile(HANDLE destination, const BlockRange& range, uint32_t* size,
                               uint32_t* checksum) {
  PayloadSourceInput in;
  HandleOutput out(destination);
  // On failure the size is reported as 0, though part of the range may already be in the file.
  DecodeStatus status = DecodeBlockRange(in, range, out, checksum);
  *size = status == DecodeStatus::kOk ? range.size : 0;
  return status;
}

DecodeStatus DecodeToMemory(uint8_t* block, HANDLE* source, uint32_t decoded_size,
                   uint32_t stored_size) {
  HandleInput in(source);
  return DecodeItemToMemory(in, block, decoded_size, stored_size);
}

}  // namespace ferry::stub
