// Disk volumes: the payload continues from the source file into setup.D01, setup.D02,
// ... beside it. In relaunch mode (the installer runs from a temporary copy of removable
// media) a missing volume brings up a disk prompt instead of failing.
#include <windows.h>

#include <cstdio>

#include "common/file_win.h"
#include "engine/install.h"
#include "engine/install_messages.h"
#include "format/records.h"
#include "package/variants.h"
#include "startup/startup.h"
#include "streams/volumes.h"
#include "streams/volumes_layout.h"

namespace ferry::stub {

namespace {

constexpr uint32_t kMessageGroupGeneral = 7;
constexpr uint32_t kInsertDiskMessage = 28;  // "Please insert disk number %d."
constexpr uint32_t kGiveUpQuestion = 13;

void CloseSource() {
  if (g_reading.payload_source) {
    CloseFile(static_cast<HANDLE>(g_reading.payload_source));
    g_reading.payload_source = nullptr;
  }
}

bool InRelaunchMode() { return g_startup.switches.delete_self; }

// The disk prompt: true to look for the volume again, false when the user gave up
// (then the installation is already stopped with error 15).
bool AskForDisk() {
  const char* pattern = MessageText(kMessageGroupGeneral, kInsertDiskMessage);
  char text[1024];
  FormatMessageNumber(text, sizeof text, pattern, g_reading.volume_number + 1);
  if (ShowMessage(text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) return true;
  if (!Confirm(kGiveUpQuestion, 0)) return true;
  SetInstallError(kInstallGaveUp, nullptr);
  StopInstall();
  return false;
}

// Opens the volume named by the package path and reads its size; a volume whose size
// cannot be read is opened again a few times before it counts as missing.
HANDLE OpenVolume() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(g_package.package_path, &found);  // re-reads the drive
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    HANDLE file = OpenFileForMode(g_package.package_path, kOpenRead);
    if (file == INVALID_HANDLE_VALUE) return file;
    uint8_t size[format::kVolumeHeaderSize];
    if (ReadFromFile(file, size, sizeof size) == kFileOk) {
      g_reading.current_volume_size = uint32_t(size[0]) | uint32_t(size[1]) << 8 |
                                      uint32_t(size[2]) << 16 | uint32_t(size[3]) << 24;
      return file;
    }
    CloseFile(file);
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool OpenPayloadSource() {
  CloseSource();
  HANDLE file = OpenFileForMode(g_package.package_path, kOpenRead);
  if (file == INVALID_HANDLE_VALUE) return false;
  SeekFromStart(file, g_package.payload_start);
  g_reading.payload_source = file;
  g_reading.volume_number = 0;
  g_reading.current_volume_size = g_package.payload_size;
  g_reading.bytes_left_in_volume = g_package.payload_size;
  g_reading.volume_missing = false;
  g_package.earlier_volume_bytes = 0;
  return true;
}

bool OpenNextVolume(void** source) {
  CloseSource();
  *source = nullptr;
  ++g_reading.volume_number;
  g_package.earlier_volume_bytes += g_reading.current_volume_size;
  g_reading.current_volume_size = 0;
  g_reading.bytes_left_in_volume = 0;
  if (!MakeVolumeName(g_package.package_path, kPath, g_reading.volume_number)) return false;
  for (;;) {
    HANDLE file = OpenVolume();
    if (file != INVALID_HANDLE_VALUE) {
      g_reading.payload_source = file;
      g_reading.bytes_left_in_volume = g_reading.current_volume_size;
      *source = file;
      return true;
    }
    if (!InRelaunchMode()) {
      g_reading.volume_missing = true;
      return false;
    }
    if (!AskForDisk()) return false;
  }
}

int SeekPayload(uint32_t offset) {
  while (uint64_t(offset) >= uint64_t(g_reading.current_volume_size) + g_package.earlier_volume_bytes) {
    g_reading.bytes_left_in_volume = 0;
    void* source = nullptr;
    if (!OpenNextVolume(&source)) {
      if (g_install.cancelled) return kInstallGaveUp;
      return SetInstallError(kInstallCorrupt, g_package.package_path);
    }
  }
  HANDLE file = static_cast<HANDLE>(g_reading.payload_source);
  if (!file) return SetInstallError(kInstallCorrupt, g_package.package_path);
  uint32_t target = VolumeFilePosition(g_reading.volume_number, g_package.payload_start, offset,
                                       g_package.earlier_volume_bytes);
  uint32_t here = TellFile(file);
  SeekFromStart(file, target);
  g_reading.bytes_left_in_volume += here - target;  // modulo 2^32, as a signed move
  return kInstallOk;
}

void StopInstall() {
  CloseSource();
  // No download connection exists until parts can be fetched.
  g_install.cancelled = true;
  g_install.in_progress = false;
}

void ClosePayloadSource() { CloseSource(); }

}  // namespace ferry::stub
