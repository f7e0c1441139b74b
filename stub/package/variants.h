// Variant slots, the current Variant, and the message service through which every
// user-visible text is fetched. The lookups are portable; ShowMessage and Confirm
// talk to Windows (variants_win.cpp).
#pragma once
#include <cstdint>

#include "package/package.h"

namespace ferry::stub {

struct CurrentVariant {
  int index = -1;                    // -1 before the first selection
  const Record* variant_table = nullptr;
  const uint8_t* file_entries = nullptr;  // first entry of the current FileTable
  uint32_t file_entry_count = 0;
  uint32_t file_table_size = 0;      // bytes from file_entries to the record's end
  char install_folder[kPath] = {};   // the current install folder
};

extern CurrentVariant g_current;

// Checks a decoded VariantTable (every offset field, the message groups and the page
// sequence inside the record) and stores it in `slot`. Then computes the Variant's
// default install folder into the current install folder and copies it into the slot.
// Returns a RecordStatus (kRecordFolderAllocFailed, kRecordInvalid).
int OpenVariantSlot(VariantSlot* slot, Record variant_table);

// Makes Variant `index` (0 to count-1) current; the folder of the Variant being left is
// saved into its slot first.
void SelectVariant(int index);

// The text at `offset` in the current VariantTable ("" when absent).
const char* VariantText(uint32_t field_offset);

// Text i of message group g of the current Variant; never null ("" when absent).
const char* MessageText(uint32_t group, uint32_t index);

// MessageBoxA with caption MessageId 7.0, owned by the frame dialog or the background
// window when they exist. Returns MessageBoxA's result.
int ShowMessage(const char* text, unsigned style);

// MessageId 7.q as a yes/no question (empty counts as Yes), then 7.n as information
// when n != 0 and the text is not empty.
bool Confirm(uint32_t question, uint32_t information);

}  // namespace ferry::stub
