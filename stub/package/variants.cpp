/*
 * Each variant table is checked once, when its slot is opened, and is then read through g_current
 * with few further checks. SelectVariant points g_current at one slot's records and swaps the
 * install folder in and out, so the slots must stay where they are while one is current. Number,
 * text and flag lookups all go through VariantU32, whose 0 stands for an absent field. Messages
 * come from the language record first and the variant table second, and ShowMessage and Confirm
 * build on that lookup.
 */
#include "package/variants.h"

#include "common/memory.h"
#include "common/run_log.h"
#include "format/byte_reader.h"
#include "format/languages.h"
#include "format/variant_table.h"
#include "package/package_state.h"
#include "package/setup_header.h"

namespace ferry::stub {

namespace {

namespace vt = format::variant_table;

// No range check here: the caller must know that offset + 4 lies inside the record, through the
// size test in VariantTableValid or the one in VariantU32.
uint32_t FieldOf(const Record& table, uint32_t offset) {
  return format::LoadU32(table.bytes + offset);
}

bool TextsInside(const Record& table) {
  for (uint32_t field : vt::kTextFields) {
    uint32_t offset = FieldOf(table, field);
    // Offset 0 means the record has no such text and is accepted; another offset must lead to a
    // text TextAt can deliver.
    if (offset != 0 && format::TextAt(table.bytes, table.size, offset) == nullptr) return false;
  }
  return true;
}

bool GroupsInside(const Record& table) {
  for (uint32_t g = 0; g < vt::kGroupCount; ++g) {
    if (!vt::GroupInside(table.bytes, table.size, FieldOf(table, vt::kMessageGroups + 4 * g))) {
      return false;
    }
  }
  return true;
}

// Every page before the 255 has a page kind with a layout; the 255 must come.
bool PageSequenceShowable(const Record& table) {
  for (uint32_t i = 0; i < vt::kPageSequenceSize; ++i) {
    uint8_t kind = table.bytes[vt::kPageSequence + i];
    if (kind == vt::kPageSequenceEnd) return true;
    if (!vt::IsPageKind(kind) || PageLayoutOfKind(kind) == nullptr) return false;
  }
  // All the bytes were used up without the end mark, so a reader that walks to the mark would run
  // past the sequence. An end mark in the first byte is accepted as an empty sequence.
  return false;
}

bool VariantTableValid(const Record& table) {
  // The order matters: presence and size come first because the later checks read fields
  // unguarded, and SetupHeaderReady comes before the page check, which looks up layouts.
  return table.present() && table.size >= vt::kMinSize && SetupHeaderReady() &&
         TextsInside(table) && GroupsInside(table) && PageSequenceShowable(table);
}

// The FileTable's u32 count and the entries behind it; none without a FileTable.
void TakeFileTable(const Record& file_table) {
  // Cleared before the test below, so a Variant without a file table does not keep the entries of
  // the one left behind.
  g_current.file_entries = nullptr;
  g_current.file_entry_count = 0;
  g_current.file_table_size = 0;
  if (!file_table.present() || file_table.size < 4) return;
  g_current.file_entry_count = format::LoadU32(file_table.bytes);
  g_current.file_entries = file_table.bytes + 4;
  // Counts only the bytes behind the u32: a 100-byte record leaves 96.
  g_current.file_table_size = file_table.size - 4;
}

}  // namespace

RecordStatus OpenVariantSlot(VariantSlot* slot, Record variant_table) {
  slot->variant_table = variant_table;
  if (!VariantTableValid(variant_table)) return RecordStatus::kInvalid;
  if (!AllocateZeroed(kPath, &slot->install_folder)) return RecordStatus::kFolderAllocFailed;
  return RecordStatus::kOk;
}

void SelectVariant(int index) {
  if (index < 0 || index >= g_package.variant_count) return;
  // Saving comes before loading, so selecting the current index again writes the folder out and
  // reads the same text back, and an edited folder survives.
  if (g_current.variant_table != nullptr && g_current.index < g_package.variant_count) {
    char* saved = g_package.slots[g_current.index].install_folder;
    if (saved != nullptr) CopyText(saved, kPath, g_current.install_folder);
  }
  VariantSlot& slot = g_package.slots[index];
  g_current.index = index;
  TakeFileTable(slot.file_table);
  g_current.variant_table = &slot.variant_table;
  g_current.messages = slot.messages.present() ? &slot.messages : nullptr;
  if (slot.install_folder != nullptr) CopyText(g_current.install_folder, kPath, slot.install_folder);
}

uint32_t VariantU32(uint32_t field_offset) {
  const Record* table = g_current.variant_table;
  // A field that does not fit reads as 0: in a 138-byte table, a field at 136 would end at 140.
  if (table == nullptr || !table->present() || !format::RangeInside(table->size, field_offset, 4)) {
    return 0;
  }
  return FieldOf(*table, field_offset);
}

const char* VariantText(uint32_t field_offset) {
  uint32_t offset = VariantU32(field_offset);
  // Also covers the case of no current table, since VariantU32 gives 0 then; the dereference below
  // relies on this.
  if (offset == 0) return "";
  const char* text = format::TextAt(g_current.variant_table->bytes, g_current.variant_table->size,
                                    offset);
  return text != nullptr ? text : "";
}

const char* VariantNameOf(int index) {
  if (index < 0 || index >= g_package.variant_count) return "";
  // Reads the slot itself, not g_current, so it works for a Variant that is not selected. The
  // slot's table must have passed OpenVariantSlot.
  const Record& table = g_package.slots[index].variant_table;
  const char* name = format::TextAt(table.bytes, table.size, FieldOf(table, vt::kVariantName));
  return name != nullptr ? name : "";
}

// With several bits in `flag`, one of them being set is enough.
bool VariantFlag(uint32_t flag) { return (VariantU32(vt::kVariantFlags) & flag) != 0; }

const char* MessageText(MessageId id) { return MessageText(id.group, id.index); }

namespace {

// Text i of group g in the run's language; null when its VariantMessages does not hold
// it (the VariantTable's text is shown then).
const char* LanguageText(uint32_t group, uint32_t index) {
  const Record* messages = g_current.messages;
  if (messages == nullptr) return nullptr;
  // The group offsets are consecutive u32s, so group 3 is read 12 bytes behind the first.
  // MessageText has already limited `group`.
  uint32_t offset = format::LoadU32(messages->bytes + format::languages::kMessagesGroups + 4 * group);
  return vt::GroupText(messages->bytes, messages->size, offset, index);
}

}  // namespace

const char* MessageText(uint32_t group, uint32_t index) {
  if (group >= vt::kGroupCount) return "";
  if (const char* text = LanguageText(group, index)) return text;
  const Record* table = g_current.variant_table;
  uint32_t group_offset = VariantU32(vt::kMessageGroups + 4 * group);
  // A nonzero offset also proves that `table` is not null, because VariantU32 returns 0 without a
  // table.
  if (group_offset == 0) return "";
  const char* text = vt::GroupText(table->bytes, table->size, group_offset, index);
  return text != nullptr ? text : "";
}

int DefaultAnswer(unsigned style) {
  // The mask drops icon and default-button bits: 0x24 leaves 0x4, a yes/no box, and gives 6 (Yes),
  // while 0x124 gives 7 (No).
  bool yes_no = (style & kMbButtons) == kMbYesNo;
  if (style & kMbDefButton2) return yes_no ? kIdNo : kIdCancel;
  return yes_no ? kIdYes : kIdOk;
}

int ShowMessage(const char* text, unsigned style) {
  if (g_automation.silent) {
    LogLine("answered with its default button", text);
    return DefaultAnswer(style);
  }
  void* owner = g_message_owners.frame_dialog != nullptr ? g_message_owners.frame_dialog
                                                         : g_message_owners.background_window;
  return PlatformMessageBox(owner, text, MessageText(msg::kCaption), style);
}

bool Confirm(MessageId question, MessageId information) {
  const char* asked = MessageText(question);
  // An empty question skips the box and counts as agreed. In a silent run the style has no
  // second-button bit, so the answer is Yes and the information below is only logged.
  if (asked[0] != '\0' && ShowMessage(asked, kMbIconQuestion | kMbYesNo) != kIdYes) return false;
  const char* told = MessageText(information);
  if (told[0] != '\0') ShowMessage(told, kMbIconInformation);
  return true;
}

}  // namespace ferry::stub
