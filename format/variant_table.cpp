/*
 * Finds message texts by walking: a group is a u16 count followed by that many NUL-terminated
 * strings, so reaching text i means reading the i texts before it.
 */
#include "format/variant_table.h"

#include "format/byte_reader.h"

namespace ferry::format::variant_table {

const char* GroupText(const uint8_t* record, size_t size, uint32_t group_offset, uint32_t index) {
  if (group_offset == 0) return nullptr;
  ByteReader reader(record, size);
  if (!reader.Seek(group_offset)) return nullptr;
  uint16_t count = reader.U16();
  // The index 0xFFFFFFFF of kNone becomes 65535, which is not below any u16 count, so it yields no
  // text.
  if (!reader.ok() || uint16_t(index) >= count) return nullptr;
  for (uint16_t i = 0; i < uint16_t(index); ++i) {
    if (reader.CString() == nullptr) return nullptr;
  }
  return reader.CString();
}

bool GroupInside(const uint8_t* record, size_t size, uint32_t group_offset) {
  if (group_offset == 0) return true;
  ByteReader reader(record, size);
  if (!reader.Seek(group_offset)) return false;
  uint16_t count = reader.U16();
  for (uint32_t i = 0; i < count && reader.ok(); ++i) reader.CString();
  return reader.ok();
}

}  // namespace ferry::format::variant_table
