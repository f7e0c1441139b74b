/*
 * Wraps Win32 file calls so that callers get a FileStatus or a plain position, and names files in
 * one temporary folder per run. The folder's path is kept in g_private_folder: the first request
 * for the folder, or for a numbered name in it, makes the folder, and later requests reuse the
 * path. Files in it must be gone before RemovePrivateTempFolder, since RemoveDirectoryA takes only
 * empty folders.
 */
#include "common/file_win.h"

#include "common/handles_win.h"
#include "common/system_library_win.h"
#include "common/text.h"

namespace ferry::stub {

HANDLE OpenFileForMode(const char* path, FileMode mode) {
  DWORD access = GENERIC_READ, share = FILE_SHARE_READ;
  // Opening to write shares nothing, so it fails while another handle has the file open for
  // reading or writing; the other modes let others read.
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
  // ReadFile also succeeds when the file ends early, so only the count shows a short read: 60
  // bytes of 100 wanted is kReadFailed.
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
  // Seeking to the end moves the handle's one file position, so it is put back for the next read
  // or write.
  uint32_t here = TellFile(file);
  uint32_t end = SeekFromEnd(file, 0);
  SeekFromStart(file, here);
  return end;
}

namespace {

// Holds no trailing backslash; PrivateTempFolder adds one to the caller's copy.
char g_private_folder[kPath];  // empty until made

// Full access for SYSTEM, the Administrators and the folder's owner (the user who made
// it), nothing inherited from the temporary folder.
constexpr char kPrivateFolderAccess[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)";

// "<folder><prefix><number><suffix>"; `folder` ends with a backslash. Kept out of line:
// its two callers would each carry a copy.
__attribute__((noinline)) bool NumberedName(char* out, const char* folder, const char* prefix,
                                            unsigned number, const char* suffix) {
  // Room for the ten digits of the largest 32-bit number and the NUL.
  char digits[12];
  FormatDecimal(digits, sizeof digits, number, 1);
  const char* parts[] = {folder, prefix, digits, suffix};
  return JoinText(out, kPath, parts, 4);
}

// kPrivateFolderAccess as a security descriptor (freed with LocalFree); null where the
// system has no such lists (Windows 9x) or no owner-rights entries (before Vista).
PSECURITY_DESCRIPTOR PrivateAccessList() {
  using Convert = BOOL(WINAPI*)(LPCSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
  auto convert = NewerSystemFunction<Convert>(
      "advapi32.dll", "ConvertStringSecurityDescriptorToSecurityDescriptorA");
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (convert) convert(kPrivateFolderAccess, 1, &descriptor, nullptr);
  return descriptor;
}

// Makes g_private_folder. Returns: false when no new folder could be made.
bool MakePrivateFolder() {
  char temp[kPath], folder[kPath];
  DWORD length = GetTempPathA(kPath, temp);
  // For a buffer that is too small GetTempPathA returns the size it needs, so a length of kPath or
  // more means `temp` holds no path.
  if (length == 0 || length >= kPath) return false;
  AddTrailingBackslash(temp, kPath);
  // `access` only points at the descriptor, so its owner must live until the last CreateDirectoryA
  // call.
  UniqueLocal descriptor(PrivateAccessList());
  // With a null descriptor the folder gets the default access of its parent folder or the user.
  SECURITY_ATTRIBUTES access = {sizeof access, descriptor.get(), FALSE};
  // Starts as "exists" so that the loop is entered. With ferry1 and ferry2 taken, n = 3 makes
  // ferry3. Any other error ends the search, and a name that does not fit leaves this value in
  // place, which counts as failure below.
  DWORD error = ERROR_ALREADY_EXISTS;
  for (unsigned n = 1; error == ERROR_ALREADY_EXISTS && n <= 998; ++n) {
    if (!NumberedName(folder, temp, "ferry", n, "")) break;
    error = CreateDirectoryA(folder, &access) ? ERROR_SUCCESS : GetLastError();
  }
  // Stored only on success, so after a failure the next request tries again.
  if (error == ERROR_SUCCESS) CopyText(g_private_folder, kPath, folder);
  return error == ERROR_SUCCESS;
}

}  // namespace

bool PrivateTempFolder(char* out) {
  if (!g_private_folder[0] && !MakePrivateFolder()) return false;
  CopyText(out, kPath, g_private_folder);
  AddTrailingBackslash(out, kPath);
  return true;
}

bool RemovePrivateTempFolder() {
  return !g_private_folder[0] || RemoveDirectoryA(g_private_folder);
}

bool NumberedTempName(char* out, const char* prefix, unsigned number, const char* suffix) {
  char folder[kPath];
  return PrivateTempFolder(folder) && NumberedName(out, folder, prefix, number, suffix);
}

bool OpensForReading(const char* path) {
  UniqueFile file(OpenFileForMode(path, FileMode::kRead));
  return file.valid();
}

}  // namespace ferry::stub
