// Variant slots, the current Variant, and the message service through which every
// user-visible text is fetched. The lookups and the confirm logic are portable; the
// message box itself is the platform's (variants_win.cpp).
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

// Owners of message boxes: the frame dialog when it exists, else the background
// window (HWNDs, set and cleared by the wizard windows' owner); none before both.
struct MessageOwners {
  void* frame_dialog = nullptr;
  void* background_window = nullptr;
};

extern MessageOwners g_message_owners;

// MessageBoxA styles and results the portable code uses.
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdYes = 6;

// Page kinds that have a page.
bool IsPageKind(uint32_t kind);

// Stores the decoded VariantTable in `slot` (the slot owns the bytes in every case),
// checks it (at least 138 bytes; every text offset and message group inside the
// record; a page sequence ended by 255 within its 15 bytes whose kinds have a page and
// a layout in the SetupHeader, which must be prepared first), allocates the slot's
// 260-byte install folder, computes the Variant's default install folder into the
// current install folder and copies it into the slot.
// Returns kRecordOk, kRecordInvalid or kRecordFolderAllocFailed.
int OpenVariantSlot(VariantSlot* slot, Record variant_table);

// Makes Variant `index` (0 to g_package.variant_count-1) current; the folder of the
// Variant being left is saved into its slot first. Other indexes are ignored.
void SelectVariant(int index);

// The text at the offset in `field_offset` of the current VariantTable ("" when absent).
const char* VariantText(uint32_t field_offset);
// A u32 field of the current VariantTable (0 when none is current).
uint32_t VariantU32(uint32_t field_offset);

// Text i of message group g of the current Variant; never null ("" when absent).
const char* MessageText(uint32_t group, uint32_t index);

// MessageBoxA with caption MessageId 7.0, owned by the frame dialog or the background
// window when they exist. Returns MessageBoxA's result.
int ShowMessage(const char* text, unsigned style);

// MessageId 7.q as a yes/no question (empty counts as Yes), then 7.n as information
// when n != 0 and the text is not empty. False when the question was not answered Yes.
bool Confirm(uint32_t question, uint32_t information);

// The platform's message box (variants_win.cpp; the unit tests supply a fake).
int PlatformMessageBox(void* owner, const char* text, const char* caption, unsigned style);

}  // namespace ferry::stub
