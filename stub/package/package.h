// The loaded Package: every record the loader read, the Variant slots, and the
// payload's location. One process-wide instance, owned by the loader from load to the
// final free. Portable: no windows.h.
#pragma once
#include <cstdint>

#include "format/records.h"
#include "format/variant_table.h"

namespace ferry::stub {

inline constexpr uint32_t kPath = 260;  // MAX_PATH, NUL included

// One record's decoded bytes. Freeing sets bytes to null, so freeing twice is harmless.
struct Record {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  bool present() const { return bytes != nullptr; }
};

struct VariantSlot {
  Record variant_table;
  Record file_table;
  Record ini_list;
  Record reg_values;
  Record file_patches;
  Record uninstall_extras;
  char* install_folder = nullptr;  // 260 bytes, allocated when the slot opens
};

struct LoadedPackage {
  Record setup_header;
  Record side_bitmaps;
  Record background_bitmap;
  Record title_text;
  Record background_style;
  Record uninstaller_image;
  VariantSlot slots[format::variant_table::kMaxVariants];
  int variant_count = 0;
  bool loaded = false;
  bool preview_mode = false;
  uint16_t start_page = 0xFFFF;
  bool silent_mode = false;
  char package_path[kPath] = {};
  uint32_t end_header_position = 0;  // file position right after the EndRecord header
  uint32_t payload_start = 0;
  uint32_t payload_size = 0;
  uint32_t earlier_volume_bytes = 0;
};

extern LoadedPackage g_package;

// Record reader status codes.
enum RecordStatus : int {
  kRecordOk = 0,
  kRecordReadFailed = 1,
  kRecordOutOfMemory = 5,
  kRecordFolderAllocFailed = 12,
  kRecordDoesNotDecode = 31,
  // The Package breaks a rule the loader checks (a record outside its bounds, a 17th
  // Variant, a per-Variant record before any VariantTable, ...): invalid data.
  kRecordInvalid = 32,
};

// Finds and reads the Package named by the source path; on success selects the
// PagePreview's Variant or Variant 0. False on any failure; shows MessageId 7.31 (unless
// silent) only for an incomplete Package.
bool LoadPackage();

// Frees every record, search buffer and slot folder. Safe to call more than once.
void FreePackage();

}  // namespace ferry::stub
