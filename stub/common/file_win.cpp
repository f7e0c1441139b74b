#include "common/file_win.h"

#include "common/handles_win.h"
#include "common/text.h"

namespace ferry::stub {

HANDLE OpenFileForMode(const char* path, FileMode mode) {
  DWORD access = GENERIC_READ, share = FILE_SHARE_READ;
  if (mode == FileMode::kWrite) {
    access = GENERIC_WRITE;
    share = 0;
  } else if (mode == FileMode::kReadWrite) {
    access = GENERIC_READ | GENERIC_WRITE;
  }
  HANDLE file = CreateFileA(path, access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) GetLastError();
  return file;
}

HANDLE CreateFileForWrite(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) GetLastError();
  return file;
}

FileStatus ReadFromFile(HANDLE file, void* buffer, uint32_t count) {
  DWORD done = 0;
  if (!ReadFile(file, buffer, count, &done, nullptr)) {
    GetLastError();
    return FileStatus::kReadFailed;
  }
  return done == count ? FileStatus::kOk : FileStatus::kReadFailed;
}

FileStatus WriteToFile(HANDLE file, const void* buffer, uint32_t count) {
  DWORD done = 0;
  if (!WriteFile(file, buffer, count, &done, nullptr)) {
    GetLastError();
    return FileStatus::kWriteFailed;
  }
  return done == count ? FileStatus::kOk : FileStatus::kWriteShort;
}

uint32_t TellFile(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_CURRENT); }

uint32_t SeekFromStart(HANDLE file, uint32_t distance) {
  return SetFilePointer(file, LONG(distance), nullptr, FILE_BEGIN);
}

uint32_t SeekFromCurrent(HANDLE file, int32_t distance) {
  return SetFilePointer(file, distance, nullptr, FILE_CURRENT);
}

uint32_t SeekFromEnd(HANDLE file, int32_t distance) {
  return SetFilePointer(file, distance, nullptr, FILE_END);
}

uint32_t FileSizeOf(HANDLE file) {
  uint32_t here = TellFile(file);
  uint32_t end = SeekFromEnd(file, 0);
  SeekFromStart(file, here);
  return end;
}

bool NumberedTempName(char* out, const char* prefix, unsigned number, const char* suffix) {
  char folder[kPath], digits[12];
  DWORD length = GetTempPathA(kPath, folder);
  if (length == 0 || length >= kPath) return false;
  AddTrailingBackslash(folder, kPath);
  FormatDecimal(digits, sizeof digits, number, 1);
  const char* parts[] = {folder, prefix, digits, suffix};
  return JoinText(out, kPath, parts, 4);
}

bool OpensForReading(const char* path) {
  UniqueFile file(OpenFileForMode(path, FileMode::kRead));
  return file.valid();
}

}  // namespace ferry::stub
