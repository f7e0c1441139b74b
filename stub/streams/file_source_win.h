// A ByteSource over an open file handle (not owned), for the loader. Reads of stored
// items go through ReadStored, which pumps window messages every 4096 bytes.
#pragma once
#include <windows.h>

#include "common/byte_source.h"
#include "common/file_win.h"

namespace ferry::stub {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(HANDLE file) : file_(file) {}
  FileStatus Read(void* buffer, uint32_t count) override;
  FileStatus ReadStored(void* buffer, uint32_t count) override;
  uint32_t Tell() override { return TellFile(file_); }
  bool Seek(uint32_t position) override;
  uint32_t Size() override { return FileSizeOf(file_); }

 private:
  HANDLE file_;
};

}  // namespace ferry::stub
