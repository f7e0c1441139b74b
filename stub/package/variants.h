// Variant slots, the current Variant (g_current), and the message service through which
// every user-visible text is fetched. The lookups and the confirm logic are portable;
// the message box itself is the platform's (variants_win.cpp).
#pragma once
#include <cstdint>

#include "common/state.h"
#include "format/variant_table.h"
#include "package/package.h"
#include "package/package_state.h"

namespace ferry::stub {

using format::variant_table::MessageId;
namespace msg = format::variant_table::message;  // the MessageIds shown by name

// MessageBoxA styles and results the portable code uses.
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbButtons = 0xF;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbDefButton2 = 0x100;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Stores the decoded VariantTable in `slot` (the slot owns the bytes in every case),
// checks it (at least 138 bytes; every text offset and message group inside the
// record; a page sequence ended by 255 within its 15 bytes whose kinds have a page and
// a layout in the SetupHeader, which must be prepared first) and allocates the slot's
// 260-byte install folder, empty until paths/ computes the default.
// Returns: kOk, kInvalid or kFolderAllocFailed.
RecordStatus OpenVariantSlot(VariantSlot* slot, Record variant_table);

// Makes Variant `index` (0 to g_package.variant_count-1) current; the folder of the
// Variant being left is saved into its slot first. Other indexes are ignored.
void SelectVariant(int index);

// Returns: the text at the offset in `field_offset` of the current VariantTable, ""
// when absent.
const char* VariantText(uint32_t field_offset);
// Returns: the `VariantName` of Variant `index`, "" when it has none.
const char* VariantNameOf(int index);
// Returns: a u32 field of the current VariantTable, 0 when none is current.
uint32_t VariantU32(uint32_t field_offset);
// Returns: true when the current Variant's VariantFlags has `flag`.
bool VariantFlag(uint32_t flag);

// Returns: text i of message group g of the current Variant; never null ("" when
// absent). The index is compared as an unsigned 16-bit number.
const char* MessageText(MessageId id);
const char* MessageText(uint32_t group, uint32_t index);

// MessageBoxA with caption MessageId 7.0, owned by the frame dialog or the background
// window when they exist. With --silent no box is shown: the answer is its default
// button's (DefaultAnswer), and the run log notes the text.
// Returns: MessageBoxA's result.
int ShowMessage(const char* text, unsigned style);

// Returns: the result of the default button of a box of `style`: the first button, or
// the second with MB_DEFBUTTON2, of an OK, OK/Cancel or Yes/No box.
int DefaultAnswer(unsigned style);

// `question` as a yes/no question (an empty text counts as Yes), then `information`
// shown when its text is not empty.
// Returns: false when the question was not answered Yes.
bool Confirm(MessageId question, MessageId information = msg::kNone);

// The platform's message box (variants_win.cpp; the unit tests supply a fake).
// Returns: MessageBoxA's result.
int PlatformMessageBox(void* owner, const char* text, const char* caption, unsigned style);

}  // namespace ferry::stub
