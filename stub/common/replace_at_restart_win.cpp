/*
 * Records a file move or deletion for the next restart, by one system call or by an entry in an
 * INI file. An INI deletion takes two steps: the profile functions write the entry, then the
 * file's bytes are patched. Both steps use the same short name, so the search finds what was
 * written.
 */
#include "common/replace_at_restart.h"

#include <windows.h>

#include <cstring>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/memory.h"
#include "common/text.h"

namespace ferry::stub {

namespace {

// Keeps the path as given when there is no short form (0) or it does not fit (a result of kPath or
// more).
void ShortName(const char* path, char* out) {
  DWORD n = GetShortPathNameA(path, out, kPath);
  if (n == 0 || n >= kPath) CopyText(out, kPath, path);
}

// Renames the "xyz" key of the deletion line for `short_source` to "NUL" in place.
void TurnDeletionKeyIntoNul(const char* ini, const char* short_source) {
  UniqueFile file(OpenFileForMode(ini, FileMode::kReadWrite));
  if (!file) return;
  uint32_t size = FileSizeOf(file.get());
  HeapBlock<char> text;
  if (!text.AllocateZeroed(size_t(size) + 512)) return;
  if (ReadFromFile(file.get(), text.get(), size) != FileStatus::kOk) return;
  long at = FindDeletionKey(text.get(), size, short_source);
  if (at < 0) return;
  // Both keys are three characters long, so nothing after them moves and the size stays the same.
  std::memcpy(text.get() + at, "NUL", 3);
  SeekFromStart(file.get(), 0);
  WriteToFile(file.get(), text.get(), size);
}

}  // namespace

bool ReplaceAtRestart(const char* destination, const char* source, bool nt) {
  if (nt) {
    DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT | (destination ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExA(source, destination, flags) != FALSE;
  }
  char short_source[kPath], short_destination[kPath], ini[kPath];
  ShortName(source, short_source);
  UINT n = GetWindowsDirectoryA(ini, kPath);
  if (n == 0 || n >= kPath || !AppendIfFits(ini, kPath, "\\WININIT.INI")) return false;
  if (destination) ShortName(destination, short_destination);
  const char* key = destination ? short_destination : "xyz";
  bool written = WritePrivateProfileStringA("Rename", key, short_source, ini) != FALSE;
  // All nulls make Windows 9x flush its cached copy, so the direct read below sees the new entry.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini);
  if (written && !destination) TurnDeletionKeyIntoNul(ini, short_source);
  return written;
}

}  // namespace ferry::stub
