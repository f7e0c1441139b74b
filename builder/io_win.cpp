// Reading source files and setting file times with Win32 calls (ferry.exe).
#include <windows.h>

#include <stdexcept>
#include <string>

#include "builder/io.h"

namespace ferry::builder {
namespace {

// The system's own text for a Win32 error code.
std::string ErrorText(DWORD error) {
  // If the system has no text for the code, or it does not fit here, the call returns 0 and the
  // result is the number, as in "error 5".
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) --n;
  return n ? std::string(text, n) : "error " + std::to_string(error);
}

// Owns one handle and closes it on every way out, including the throws in the reader below.
// Copying is deleted because two owners would close the same handle twice.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// The high half moves up 32 bits: high 1 and low 2 give 0x100000002.
uint64_t Joined(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

}  // namespace

size_t ReadWholeFileInto(const std::filesystem::path& path, ScratchBuffer& buffer) {
  auto fail = [&](DWORD error) { return std::runtime_error("cannot read '" + path.string() + "': " + ErrorText(error)); };
  // Others may read, rename or delete the file meanwhile, but write access is not shared, so the
  // open fails if a writer already has it.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.ok()) throw fail(GetLastError());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) throw fail(GetLastError());
  // Pipes and consoles are refused, as they have no fixed size to read up to.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) throw fail(ERROR_INVALID_FUNCTION);
  size_t total = size_t(size.QuadPart);
  uint8_t* at = buffer.Reserve(total);
  size_t done = 0;
  while (done < total) {
    // `ReadFile` counts in 32 bits, so large files go in pieces of at most 1 GiB; a 3 GiB file
    // takes at least three calls.
    DWORD chunk = DWORD(std::min<size_t>(total - done, 1u << 30)), got = 0;
    if (!ReadFile(file.get(), at + done, chunk, &got, nullptr)) throw fail(GetLastError());
    if (got == 0) throw fail(ERROR_HANDLE_EOF);  // the file shrank while it was read
    done += got;
  }
  return total;
}

FileTimes FileTimesOf(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // This queries by path, so no handle has to be opened or closed.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    throw std::runtime_error("cannot read the times of '" + path.string() + "'");
  uint64_t t = Joined(data.ftLastWriteTime);
  return {t, t, t};
}

void SetLastWriteTime(const std::filesystem::path& path, uint64_t filetime) {
  // The right to write attributes is enough to set times; the file's data is not opened for
  // writing.
  FileHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!file.ok()) return;
  FILETIME t{DWORD(filetime), DWORD(filetime >> 32)};
  // The null arguments leave the creation and access times as they are.
  SetFileTime(file.get(), nullptr, nullptr, &t);
}

}  // namespace ferry::builder
