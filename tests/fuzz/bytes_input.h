// Stored items read from the fuzzer's bytes, as the payload source reads them: a read
// past the end copies what there is and fails.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "streams/decode.h"

namespace ferry::stub::fuzzing {

class BytesInput final : public PayloadInput {
 public:
  BytesInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  FileStatus ReadStored(uint8_t* buffer, uint32_t count) override {
    size_t n = std::min<size_t>(count, size_ - position_);
    if (n) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n == count ? FileStatus::kOk : FileStatus::kReadFailed;
  }
  // As a payload of its own (solid blocks), positioned by offset.
  bool Seek(uint32_t offset) override {
    if (offset > size_) return false;
    position_ = offset;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace ferry::stub::fuzzing
