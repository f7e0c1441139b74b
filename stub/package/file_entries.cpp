/*
 * Reads the current FileTable in place: a u32 count, then entries of varying size packed one after
 * another. An entry's position is known only by adding up the sizes before it, so access by index
 * walks from the start. Flags are written back into the same bytes, where later walks find them.
 */
#include "package/file_entries.h"

#include "format/byte_reader.h"
#include "package/package_state.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

uint8_t* MutableEntryBytes(const ft::FileEntry& entry) {
  // Entries point into the current Variant's decoded FileTable, which the loader owns
  // as writable memory; the run-time result and flags live in it.
  return const_cast<uint8_t*>(entry.bytes);
}

}  // namespace

Record* CurrentFileTable() {
  if (g_current.index < 0 || g_current.index >= int(format::variant_table::kMaxVariants)) {
    return nullptr;
  }
  Record* table = &g_package.slots[g_current.index].file_table;
  return table->present() ? table : nullptr;
}

bool EntryAt(uint32_t offset, ft::FileEntry* out) {
  Record* table = CurrentFileTable();
  if (!table) return false;
  return ft::ParseEntry(table->bytes, table->size, offset, out);
}

// Costs index + 1 parses, so ForEachEntry suits a full pass better. On failure `out` may hold an
// earlier entry.
bool EntryByIndex(int index, ft::FileEntry* out) {
  if (index < 0 || uint32_t(index) >= CurrentEntryCount()) return false;
  uint32_t offset = kFirstEntryOffset;
  for (int i = 0; i <= index; ++i) {
    if (!EntryAt(offset, out)) return false;
    offset += out->size;
  }
  return true;
}

uint32_t CurrentEntryCount() {
  Record* table = CurrentFileTable();
  if (!table || table->size < 4) return 0;
  return format::LoadU32(table->bytes);
}

void SetEntryFlags(ft::FileEntry* entry, uint32_t flags) {
  uint8_t* bytes = MutableEntryBytes(*entry);
  // Lowest byte first, as LoadU32 reads: 0x0102 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[ft::kFlags + i] = uint8_t(flags >> (8 * i));
  entry->flags = flags;
}

}  // namespace ferry::stub
