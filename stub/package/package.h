// The loader: finds the Package in a file, reads every record into g_package (the
// LoadedPackage of common/state.h) and frees them at the end of the run. Portable but
// for LoadPackage: no windows.h.
#pragma once
#include <cstdint>

#include "common/byte_source.h"
#include "common/state.h"
#include "format/records.h"
#include "package/package_state.h"

namespace ferry::stub {

// Record reader status codes.
enum class RecordStatus {
  kOk,
  kReadFailed,
  kOutOfMemory,
  kFolderAllocFailed,
  kDoesNotDecode,
  // The Package breaks a rule the loader checks (a record outside its bounds, a 17th
  // Variant, a per-Variant record before any VariantTable, ...): invalid data.
  kInvalid,
};

// Finds and reads the Package named by the source path (start-up state): opens it,
// walks it with LoadFromSource and closes it. Shows MessageId 7.31 (unless silent or
// empty) for an incomplete Package (loader_win.cpp).
// Returns: true when the Package loaded whole; false on any failure.
bool LoadPackage();

// --- The portable loader (loader.cpp) -------------------------------------------

struct LoadOptions {
  bool post_restart = false;  // /B<n>: no pictures, and the file must end after the size
  bool show_wizard = false;   // /V: the SetupHeader's Silent bit is cleared
  int screen_width = 0;       // for the ResolutionList choice
  int screen_height = 0;
  const char* language = nullptr;  // --language; empty or null: the user's
  uint16_t user_language = 0;      // the user's UI LANGID
};

enum class LoadOutcome {
  kComplete,    // loaded; a Variant is selected
  kFailed,      // not found, unreadable or invalid: no message
  kIncomplete,  // loaded, but the payload is shorter than announced (MessageId 7.31)
};

// Searches the first 200,000 bytes of `source` for the marker: reads up to 198,988
// bytes from offset 1012 into the search buffer (allocated once) and looks from offset
// 1020 on. Returns: true with *first_record the position right after the marker.
bool Locate(ByteSource& source, uint32_t* first_record);

// Walks the record headers of the Package in `source` (without reading any body) to
// the EndRecord. *payload_start receives the file position of the first payload byte:
// the bytes before it are the program and the records, all a copy of the installer
// needs when its payload is read from elsewhere.
// Returns: false when no Package is found, a record runs past the end of the file or
// the file ends before the EndRecord's payload size.
bool FindPayloadStart(ByteSource& source, uint32_t* payload_start);

// Reads the body of a record whose header was just read (the source stands right after
// it) into a new block: plain, or (flag bit 0) decoded from its u32 decoded size and
// stored item. *out receives the block and its size.
// Returns: kOk; kReadFailed, kOutOfMemory or kDoesNotDecode with
// *out holding nothing.
RecordStatus ReadRecord(ByteSource& source, const format::RecordHeader& header, Record* out);

// The BackgroundBitmap to load for a screen of width x height, from a ResolutionList
// record: *chosen is the entry's index, -1 for none.
// Returns: false when the list's entries do not lie inside the record.
bool ChooseBackgroundPicture(const Record& list, int width, int height, int* chosen);

// Locates the Package in `source`, reads every record into g_package and selects the
// PagePreview's Variant or Variant 0. The records read stay in g_package in every case
// until FreePackage. The Variants' install folders are computed afterwards (paths/).
// Returns: kComplete, kFailed or kIncomplete.
LoadOutcome LoadFromSource(ByteSource& source, const LoadOptions& options);

// Frees every record, search buffer and slot folder. Safe to call more than once.
void FreePackage();

}  // namespace ferry::stub
