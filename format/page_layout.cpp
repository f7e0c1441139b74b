/*
 * Decodes a fixed-size control record, field by field in the order WriteControlRecord writes them.
 */
#include "format/page_layout.h"

#include "format/byte_reader.h"

namespace ferry::format::page_layout {

bool ReadControlRecord(const uint8_t* bytes, size_t size, size_t offset, ControlRecord* out) {
  // Checked first, so bytes + offset is formed only for a record that fits.
  if (!RangeInside(size, offset, kControlRecordSize)) return false;
  ByteReader r(bytes + offset, kControlRecordSize);
  out->kind = r.U16();
  out->id = r.U16();
  out->style = r.U32();
  out->ex_style = r.U32();
  out->flags = r.U32();
  out->left = r.I32();
  out->top = r.I32();
  out->right = r.I32();
  out->bottom = r.I32();
  return r.ok();
}

}  // namespace ferry::format::page_layout
