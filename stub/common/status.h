// Status codes of the file primitives. Portable.
#pragma once

namespace ferry::stub {

// File reads: 0 every byte read; 1 the call failed or fewer bytes came.
// File writes: 0 every byte written; 2 the call failed; 3 fewer bytes written.
enum FileStatus : int {
  kFileOk = 0,
  kFileReadFailed = 1,
  kFileWriteFailed = 2,
  kFileWriteShort = 3,
};

// Open modes of OpenFileForMode.
enum FileMode : int {
  kOpenRead = 0,       // GENERIC_READ, others may read
  kOpenWrite = 1,      // GENERIC_WRITE, no sharing
  kOpenReadWrite = 2,  // both, others may read
};

}  // namespace ferry::stub
