// The loaded Package: every record the loader read, the Variant slots, and the
// payload's location. One process-wide instance, owned by the loader from load to the
// final free. Portable: no windows.h.
#pragma once
#include <cstdint>

#include "common/byte_source.h"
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
  uint8_t* search_buffer = nullptr;  // kept for a second Locate (the relaunch)
  uint32_t first_record = 0;         // file position of the first record, after Locate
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

// Finds and reads the Package named by the source path (start-up state): opens it,
// walks it with LoadFromSource and closes it. False on any failure; shows MessageId 7.31
// (unless silent or empty) only for an incomplete Package (loader_win.cpp).
bool LoadPackage();

// --- The portable loader (loader.cpp) -------------------------------------------

struct LoadOptions {
  bool post_restart = false;  // /B<n>: no pictures, and the file must end after the size
  bool show_wizard = false;   // /V: the SetupHeader's Silent bit is cleared
  int screen_width = 0;       // for the ResolutionList choice
  int screen_height = 0;
};

enum LoadOutcome : int {
  kLoadComplete = 0,    // loaded; a Variant is selected
  kLoadFailed = 1,      // not found, unreadable or invalid: no message
  kLoadIncomplete = 2,  // loaded, but the payload is shorter than announced (MessageId 7.31)
};

// Searches the first 200,000 bytes of `source` for the marker: reads up to 198,988
// bytes from offset 1012 into the search buffer (allocated once) and looks from offset
// 1020 on. On success *first_record is the position right after the marker.
bool Locate(ByteSource& source, uint32_t* first_record);

// Reads the body of a record whose header was just read (the source stands right after
// it) into a new block: plain, or (flag bit 0) decoded from its u32 decoded size and
// stored item. *out receives the block and its size. Returns a RecordStatus; on failure
// *out holds nothing.
int ReadRecord(ByteSource& source, const format::RecordHeader& header, Record* out);

// The BackgroundBitmap to load for a screen of width x height, from a ResolutionList
// record: *chosen is the entry's index, -1 for none. False when the list's entries do
// not lie inside the record.
bool ChooseBackgroundPicture(const Record& list, int width, int height, int* chosen);

// Locates the Package in `source`, reads every record into g_package and selects the
// PagePreview's Variant or Variant 0. The records read stay in g_package in every case
// until FreePackage.
LoadOutcome LoadFromSource(ByteSource& source, const LoadOptions& options);

// Frees every record, search buffer and slot folder. Safe to call more than once.
void FreePackage();

}  // namespace ferry::stub
