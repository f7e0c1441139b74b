/*
 * Turns raw FileTable bytes into FileEntry values whose pointers lead into the table, so the table
 * must outlive them. ParseEntry reads the fixed part, then the blocks that the flags announce,
 * then the items, since each part starts where the last one ended. TableInside repeats this over
 * the whole record.
 */
#include "format/file_table.h"

#include "format/byte_reader.h"

namespace ferry::format::file_table {

static bool ReadFixedPart(ByteReader& r, FileEntry* e) {
  e->size = r.U16();
  e->kind = r.U16();
  e->icon_index = r.U16();
  e->payload_offset = r.U32();
  e->stored_size = r.U32();
  e->file_size = r.U32();
  e->checksum = r.U32();
  e->flags = r.U32();
  e->destination = r.U32();
  e->base_variant = r.U16();
  e->base_entry = r.I32();
  return r.ok();
}

static bool ReadOptionalBlocks(ByteReader& r, FileEntry* e) {
  // Either flag brings the whole 20-byte block.
  e->has_version = (e->flags & (kCheckVersion | kCheckLanguage)) != 0;
  if (e->has_version) {
    e->version_ms = r.U32();
    e->version_ls = r.U32();
    r.Skip(8);
    e->language = r.U32();
  }
  e->has_times = (e->flags & kHasFileTimes) != 0;
  if (e->has_times) {
    // The reader starts at the entry, so this is 36 without a version block and 56 with one.
    e->times_offset = uint32_t(r.pos());
    r.Skip(kFileTimesSize);
  }
  if (e->flags & kInBlock) e->block_offset = r.U32();
  return r.ok();
}

bool ParseEntry(const uint8_t* table, size_t size, size_t offset, FileEntry* out) {
  *out = FileEntry{};
  if (!RangeInside(size, offset, 2)) return false;
  uint16_t entry_size = LoadU16(table + offset);
  // The minimum also makes TableInside advance by at least 36 bytes per entry.
  if (entry_size < kFixedSize || !RangeInside(size, offset, entry_size)) return false;
  out->bytes = table + offset;
  ByteReader r(out->bytes, entry_size);
  if (!ReadFixedPart(r, out) || !ReadOptionalBlocks(r, out)) return false;
  // Destination code 8 carries a tenth text; otherwise items[9] stays null.
  uint32_t items = out->destination == kDestCustom ? kItemCount + 1 : kItemCount;
  for (uint32_t i = 0; i < items; ++i) out->items[i] = r.CString();
  return r.ok();
}

bool TableInside(const uint8_t* table, size_t size) {
  ByteReader r(table, size);
  uint32_t count = r.U32();
  if (!r.ok()) return false;
  size_t offset = 4;
  FileEntry entry;
  for (uint32_t i = 0; i < count; ++i) {
    if (!ParseEntry(table, size, offset, &entry)) return false;
    offset += entry.size;
  }
  return true;
}

}  // namespace ferry::format::file_table
