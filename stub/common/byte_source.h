// The file the loader reads a Package from, behind a small interface so the record walk
// is portable and can be tested natively on Packages made in memory.
#pragma once
#include <cstdint>

#include "common/status.h"

namespace ferry::stub {

class ByteSource {
 public:
  // Plain read at the current position. Returns: kOk, or kReadFailed when the
  // call failed or fewer bytes came.
  virtual FileStatus Read(void* buffer, uint32_t count) = 0;
  // The read used while decoding a stored item: the same result, but it may also keep
  // the user interface alive between chunks.
  virtual FileStatus ReadStored(void* buffer, uint32_t count) { return Read(buffer, count); }
  virtual uint32_t Tell() = 0;
  // Moves to `position` from the start.
  // Returns: false when the position cannot be set.
  virtual bool Seek(uint32_t position) = 0;
  virtual uint32_t Size() = 0;

 protected:
  ~ByteSource() = default;
};

}  // namespace ferry::stub
