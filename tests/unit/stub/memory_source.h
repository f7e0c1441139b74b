// A Package file held in memory, read as the loader reads a file: reads past the end fail
// (what could be read is copied), seeks beyond the end are allowed like SetFilePointer's,
// and a limit on the number of reads ends a walk that would go round in circles.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/byte_source.h"

namespace ferry::stub::testing {

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  FileStatus Read(void* buffer, uint32_t count) override {
    if (reads_left == 0) {
      exhausted = true;
      return FileStatus::kReadFailed;
    }
    --reads_left;
    size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    size_t n = std::min<size_t>(count, available);
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += uint32_t(n);
    return n == count ? FileStatus::kOk : FileStatus::kReadFailed;
  }
  uint32_t Tell() override { return position_; }
  bool Seek(uint32_t position) override {
    position_ = position;
    return true;
  }
  uint32_t Size() override { return uint32_t(bytes_.size()); }

  uint32_t reads_left = 0xFFFFFFFF;
  bool exhausted = false;

 private:
  const std::vector<uint8_t>& bytes_;
  uint32_t position_ = 0;
};

}  // namespace ferry::stub::testing
