// Disk volumes: the payload continues from the source file into setup.D01, setup.D02,
// ... beside it. In relaunch mode (the installer runs from a temporary copy of removable
// media) a missing volume brings up a disk prompt instead of failing.
#include <windows.h>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "format/byte_reader.h"
#include "format/records.h"
#include "streams/reading_state.h"
#include "streams/volumes.h"
#include "streams/volumes_layout.h"

namespace ferry::stub {

namespace {

// Opens the volume named by volume_path and reads its size; a volume whose size cannot
// be read is opened again a few times before it counts as missing.
UniqueFile OpenVolume() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    WIN32_FIND_DATAA found;
    UniqueFind find(FindFirstFileA(g_reading.volume_path, &found));  // re-reads the drive
    find.reset();
    UniqueFile file(OpenFileForMode(g_reading.volume_path, FileMode::kRead));
    if (!file) return file;
    uint8_t size[format::kVolumeHeaderSize];
    if (ReadFromFile(file.get(), size, sizeof size) == FileStatus::kOk) {
      g_reading.current_volume_size = format::LoadU32(size);
      return file;
    }
  }
  return UniqueFile();
}

}  // namespace

bool OpenPayloadSource(const char* path, uint32_t payload_start, uint32_t payload_size) {
  ClosePayloadSource();
  CopyText(g_reading.volume_path, kPath, path);
  UniqueFile file(OpenFileForMode(path, FileMode::kRead));
  if (!file) return false;
  SeekFromStart(file.get(), payload_start);
  g_reading.payload_source = file.release();
  g_reading.payload_start = payload_start;
  g_reading.payload_size = payload_size;
  g_reading.volume_number = 0;
  g_reading.current_volume_size = payload_size;
  g_reading.bytes_left_in_volume = payload_size;
  g_reading.earlier_volume_bytes = 0;
  g_reading.volume_missing = false;
  return true;
}

PayloadStatus OpenNextVolume(void** source) {
  ClosePayloadSource();
  *source = nullptr;
  ++g_reading.volume_number;
  g_reading.earlier_volume_bytes += g_reading.current_volume_size;
  g_reading.current_volume_size = 0;
  g_reading.bytes_left_in_volume = 0;
  if (!MakeVolumeName(g_reading.volume_path, kPath, g_reading.volume_number)) {
    return PayloadStatus::kMissingVolume;
  }
  for (;;) {
    UniqueFile file = OpenVolume();
    if (file) {
      g_reading.payload_source = file.release();
      g_reading.bytes_left_in_volume = g_reading.current_volume_size;
      *source = g_reading.payload_source;
      return PayloadStatus::kOk;
    }
    if (!g_reading.ask_for_disk) {
      g_reading.volume_missing = true;
      return PayloadStatus::kMissingVolume;
    }
    if (!g_reading.ask_for_disk(g_reading.volume_number + 1)) return PayloadStatus::kGaveUp;
  }
}

PayloadStatus SeekPayload(uint32_t offset) {
  while (uint64_t(offset) >=
         uint64_t(g_reading.current_volume_size) + g_reading.earlier_volume_bytes) {
    g_reading.bytes_left_in_volume = 0;
    void* source = nullptr;
    PayloadStatus status = OpenNextVolume(&source);
    if (status != PayloadStatus::kOk) return status;
  }
  HANDLE file = static_cast<HANDLE>(g_reading.payload_source);
  if (!file) return PayloadStatus::kMissingVolume;
  // Where reading stands follows from the bytes left in the volume: items read in
  // payload order need no seek (each one a round trip to the file system).
  uint32_t left = g_reading.current_volume_size - (offset - g_reading.earlier_volume_bytes);
  if (left == g_reading.bytes_left_in_volume) return PayloadStatus::kOk;
  SeekFromStart(file, VolumeFilePosition(g_reading.volume_number, g_reading.payload_start, offset,
                                         g_reading.earlier_volume_bytes));
  g_reading.bytes_left_in_volume = left;
  return PayloadStatus::kOk;
}

void ClosePayloadSource() {
  if (!g_reading.payload_source) return;
  // Adopted here so that it is closed exactly once, whoever ends the reading.
  UniqueFile source(static_cast<HANDLE>(g_reading.payload_source));
  g_reading.payload_source = nullptr;
}

}  // namespace ferry::stub
