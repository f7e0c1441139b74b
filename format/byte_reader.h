// A bounded little-endian cursor over bytes that came from a Package. Every read is
// checked against the bytes it holds; a read past the end returns 0 and clears ok()
// for good, so a caller may read a whole layout and test ok() once at the end.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::format {

inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int32_t I32() { return int32_t(U32()); }
  // Returns a pointer to the next n bytes and moves past them, or nullptr.
  const uint8_t* Bytes(size_t n);
  // Returns the NUL-terminated text at the cursor and moves past its NUL, or nullptr
  // when no NUL stands before the end.
  const char* CString();
  bool Skip(size_t n) { return Bytes(n) != nullptr || n == 0; }
  bool Seek(size_t pos);

 private:
  bool Need(size_t n);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The NUL-terminated text at `offset` inside a record of `size` bytes, or nullptr when
// the offset is 0 (absent), lies outside the record, or no NUL ends the text inside it.
const char* TextAt(const uint8_t* record, size_t size, uint32_t offset);

// True when `offset` + `length` lies inside a record of `size` bytes (no overflow).
inline bool RangeInside(size_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

}  // namespace ferry::format
