/*
 * Lays out the product body that ParseProduct reads, texts last.
 */
#include "format/product_writer.h"

#include "format/byte_writer.h"
#include "format/product.h"

namespace ferry::format::product {

std::vector<uint8_t> ProductBody(const ProductFields& fields) {
  ByteWriter w;
  w.U32(kFixedSize);
  w.U32(fields.flags);
  for (uint16_t number : fields.version) w.U16(number);
  w.U32(fields.close_timeout_ms);
  uint32_t id_at = kFixedSize;
  w.U32(id_at);
  // Id abc at 28 takes 4 bytes with its NUL, so the display version starts at 32.
  w.U32(id_at + uint32_t(fields.id.size()) + 1);
  w.CString(fields.id);
  w.CString(fields.display_version);
  return w.Take();
}

}  // namespace ferry::format::product
