// Status codes of the file primitives. Portable.
#pragma once

namespace ferry::stub {

// Reads give kOk or kReadFailed (the call failed or fewer bytes came); writes give kOk,
// kWriteFailed (the call failed) or kWriteShort (fewer bytes written).
enum class FileStatus {
  kOk,
  kReadFailed,
  kWriteFailed,
  kWriteShort,
};

// Open modes of OpenFileForMode.
enum class FileMode {
  kRead,       // GENERIC_READ, others may read
  kWrite,      // GENERIC_WRITE, no sharing
  kReadWrite,  // both, others may read
};

}  // namespace ferry::stub
