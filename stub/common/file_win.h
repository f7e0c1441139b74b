// File primitives over Win32 file handles, with the status codes of common/status.h.
// Every failing Win32 call is followed by GetLastError, whose value is not used.
#pragma once
#include <windows.h>

#include <cstdint>

#include "common/byte_source.h"
#include "common/status.h"

namespace ferry::stub {

// Mode kOpenRead, kOpenWrite or kOpenReadWrite; always OPEN_EXISTING. Returns the
// handle or INVALID_HANDLE_VALUE.
HANDLE OpenFileForMode(const char* path, int mode);
// GENERIC_WRITE, no sharing, CREATE_ALWAYS.
HANDLE CreateFileForWrite(const char* path);
int ReadFromFile(HANDLE file, void* buffer, uint32_t count);         // FileStatus
int WriteToFile(HANDLE file, const void* buffer, uint32_t count);    // FileStatus
uint32_t TellFile(HANDLE file);
uint32_t SeekFromStart(HANDLE file, uint32_t distance);
uint32_t SeekFromCurrent(HANDLE file, int32_t distance);
uint32_t SeekFromEnd(HANDLE file, int32_t distance);
// Remembers the position, seeks to the end and back; returns the end position.
uint32_t FileSizeOf(HANDLE file);
BOOL CloseFile(HANDLE file);

// A ByteSource over an open file handle (not owned). Reads of stored items go through
// ReadStored, which pumps window messages every 4096 bytes.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(HANDLE file) : file_(file) {}
  int Read(void* buffer, uint32_t count) override;
  int ReadStored(void* buffer, uint32_t count) override;
  uint32_t Tell() override { return TellFile(file_); }
  bool Seek(uint32_t position) override;
  uint32_t Size() override { return FileSizeOf(file_); }
  HANDLE handle() const { return file_; }

 private:
  HANDLE file_;
};

}  // namespace ferry::stub
