/*
 * Appends fields to one growing buffer, and fills in sizes or offsets afterwards by overwriting
 * bytes already there.
 */
#include "format/byte_writer.h"

namespace ferry::format {

void ByteWriter::U16(uint16_t v) {
  bytes_.push_back(uint8_t(v));
  bytes_.push_back(uint8_t(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
  // Low byte first: 0x12345678 becomes 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(uint8_t(v >> shift));
}

void ByteWriter::Bytes(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The source must not lie inside bytes_ itself, which insert may reallocate.
  bytes_.insert(bytes_.end(), p, p + n);
}

void ByteWriter::CString(std::string_view text) {
  Bytes(text.data(), text.size());
  bytes_.push_back(0);
}

void ByteWriter::PatchU16(size_t at, uint16_t v) {
  // at() throws when the position isn't written yet; a patch never grows the buffer.
  bytes_.at(at) = uint8_t(v);
  bytes_.at(at + 1) = uint8_t(v >> 8);
}

void ByteWriter::PatchU32(size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.at(at + i) = uint8_t(v >> (8 * i));
}

}  // namespace ferry::format
