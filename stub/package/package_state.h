// The loaded Package and the current Variant. Written by package/ alone; higher layers
// read them.
#pragma once
#include <cstdint>
#include "common/text.h"
#include "format/languages.h"
#include "format/product.h"
#include "format/variant_table.h"

namespace ferry::stub {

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
  Record messages;  // the VariantMessages of the run's language; absent: the VariantTable's
  // 260 bytes, allocated when the slot opens; the Variant's folder while another
  // Variant is current (paths/ computes the default, SelectVariant saves and restores).
  char* install_folder = nullptr;
};

// Written by the loader (package/loader.cpp) from load to FreePackage.
struct LoadedPackage {
  Record setup_header;
  Record side_bitmaps;
  Record background_bitmap;
  Record title_text;
  Record background_style;
  Record uninstaller_image;
  Record part_digests;              // SHA-256 of each downloaded part; may be absent
  Record languages;                 // the Languages record; absent in a one-language Package
  // The run's language, chosen when the Languages record is read: its entry there
  // (format/languages.h; pointing into the record), all 0 without the record.
  format::languages::Entry language;
  bool language_unknown = false;    // --language names none of the Package's languages
  Record product;                   // the Product record; absent without an "Uninstall" entry
  format::product::Info product_info;  // its fields, checked (pointing into the record)
  VariantSlot slots[format::variant_table::kMaxVariants];
  int variant_count = 0;
  bool loaded = false;
  bool preview_mode = false;        // a PagePreview record: one page, nothing installed
  uint16_t start_page = 0;          // the PagePreview's page kind (preview mode only)
  bool silent_mode = false;         // the SetupHeader's Silent bit, unless /V; --silent sets it
  char package_path[kPath] = {};    // the file the Package was loaded from
  uint32_t end_header_position = 0;  // file position right after the EndRecord header
  uint32_t payload_start = 0;       // file position of the first payload byte
  uint32_t payload_size = 0;        // as the EndRecord announces it
  uint8_t* search_buffer = nullptr;  // kept for a second Locate (the relaunch)
  uint32_t first_record = 0;        // file position of the first record, after Locate
};

extern LoadedPackage g_package;

// The current Variant (package/variants.cpp, SelectVariant). Its install folder is
// written by paths/ (the default), start-up's --dir, the engine's folder check
// (ValidateInstallFolder, which alone adds the trailing backslash) and the Directory
// page.
struct CurrentVariant {
  int index = 0;                      // meaningful once variant_table is set
  const Record* variant_table = nullptr;
  const Record* messages = nullptr;   // the slot's VariantMessages, when present
  const uint8_t* file_entries = nullptr;  // first entry of the current FileTable
  uint32_t file_entry_count = 0;
  uint32_t file_table_size = 0;       // bytes from file_entries to the record's end
  char install_folder[kPath] = {};
};

extern CurrentVariant g_current;

}  // namespace ferry::stub
