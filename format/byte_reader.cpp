/*
 * Every cursor read first tests the space left, then moves the cursor. A failed read or seek
 * leaves the position alone but blocks all later ones. The pointers handed out lead into the
 * caller's bytes, which must outlive them.
 */
#include "format/byte_reader.h"

#include <cstring>

namespace ferry::format {

bool ByteReader::Need(size_t n) {
  // Subtracting can't wrap because pos_ never passes size_; pos_ + n could for a huge n.
  if (!ok_ || n > size_ - pos_) {
    ok_ = false;
    return false;
  }
  return true;
}

uint8_t ByteReader::U8() {
  if (!Need(1)) return 0;
  return data_[pos_++];
}

uint16_t ByteReader::U16() {
  if (!Need(2)) return 0;
  uint16_t v = LoadU16(data_ + pos_);
  pos_ += 2;
  return v;
}

uint32_t ByteReader::U32() {
  if (!Need(4)) return 0;
  uint32_t v = LoadU32(data_ + pos_);
  pos_ += 4;
  return v;
}

const uint8_t* ByteReader::Bytes(size_t n) {
  if (!Need(n)) return nullptr;
  const uint8_t* p = data_ + pos_;
  pos_ += n;
  return p;
}

const char* ByteReader::CString() {
  if (!ok_) return nullptr;
  const void* nul = std::memchr(data_ + pos_, 0, size_ - pos_);
  if (nul == nullptr) {
    ok_ = false;
    return nullptr;
  }
  const char* text = reinterpret_cast<const char*>(data_ + pos_);
  // One past the NUL: "de" at position 4 has its NUL at 6, so the cursor moves to 7.
  pos_ = static_cast<const uint8_t*>(nul) - data_ + 1;
  return text;
}

bool ByteReader::Seek(size_t pos) {
  if (!ok_ || pos > size_) {
    ok_ = false;
    return false;
  }
  pos_ = pos;
  return true;
}

const char* TextAt(const uint8_t* record, size_t size, uint32_t offset) {
  if (offset == 0 || offset >= size) return nullptr;
  if (std::memchr(record + offset, 0, size - offset) == nullptr) return nullptr;
  return reinterpret_cast<const char*>(record + offset);
}

}  // namespace ferry::format
