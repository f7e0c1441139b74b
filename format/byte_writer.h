// Field-by-field little-endian writer for the builder. Layouts are written explicitly,
// never as struct overlays, so the bytes do not depend on the compiler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ferry::format {

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(uint32_t(v)); }
  void Bytes(const void* data, size_t n);
  void Bytes(const std::vector<uint8_t>& v) { Bytes(v.data(), v.size()); }
  // The text followed by its NUL.
  void CString(std::string_view text);
  void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // Overwrites an already written u16/u32 (for sizes and offsets known later).
  void PatchU16(size_t at, uint16_t v);
  void PatchU32(size_t at, uint32_t v);

  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace ferry::format
