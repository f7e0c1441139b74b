// The temporary copy "_inst<n>.exe" and the two ways it is started: at once, when the
// installer was started from a removable disk or CD-ROM, and from RunOnce after the
// restart of Windows.
#include <windows.h>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/memory.h"
#include "common/state.h"
#include "common/text.h"
#include "package/package.h"
#include "package/package_state.h"
#include "startup/relaunch.h"
#include "streams/file_source_win.h"
#include "system/run_once.h"

namespace ferry::stub {

namespace {

constexpr unsigned kCopyNames = 998;
constexpr uint32_t kCopyChunk = 4096;
constexpr size_t kCommandLine = 2 * kPath + 32;

// Creates the first free "_inst<n>.exe" (n = 1 to 998) in the temporary folder; `path`
// receives its name. CREATE_NEW decides which name is free, so an existing file is
// never overwritten. Returns: the file, or INVALID_HANDLE_VALUE.
HANDLE CreateTempCopyFile(char* path) {
  for (unsigned n = 1; n <= kCopyNames; ++n) {
    if (!NumberedTempName(path, "_inst", n, ".exe")) break;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Copies the first `count` bytes of `source` into `copy`. (The chunk is not on the
// stack: no frame of the installer reaches a page.)
bool CopyHead(HANDLE source, HANDLE copy, uint32_t count) {
  HeapBlock<uint8_t> buffer;
  if (!buffer.Allocate(kCopyChunk) || SeekFromStart(source, 0) != 0) return false;
  while (count > 0) {
    uint32_t n = count < kCopyChunk ? count : kCopyChunk;
    if (ReadFromFile(source, buffer.get(), n) != FileStatus::kOk ||
        WriteToFile(copy, buffer.get(), n) != FileStatus::kOk) {
      return false;
    }
    count -= n;
  }
  return true;
}

// Makes the copy of the source file's first `head` bytes; `head` 0 means: find the
// payload start in the source first. `copy_path` receives the copy's name.
// Returns: false, with no copy left, on any failure.
bool MakeTempCopy(char* copy_path, uint32_t head) {
  UniqueFile source(OpenFileForMode(g_startup.switches.source_path, FileMode::kRead));
  if (!source) return false;
  if (head == 0) {
    FileSource package(source.get());
    if (!FindPayloadStart(package, &head)) return false;
  }
  UniqueFile copy(CreateTempCopyFile(copy_path));
  if (!copy) return false;
  bool copied = CopyHead(source.get(), copy.get(), head);
  copy.reset();
  if (!copied) DeleteFileA(copy_path);
  return copied;
}

}  // namespace

bool RelaunchFromTemp(int show_command) {
  char copy[kPath], command[kCommandLine];
  if (!MakeTempCopy(copy, 0)) return false;
  if (!RelaunchCommand(command, sizeof command, copy, g_startup.switches.source_path) ||
      WinExec(command, UINT(show_command)) <= 31) {  // 31 and below are WinExec's errors
    DeleteFileA(copy);
    return false;
  }
  return true;
}

bool ScheduleAfterRestart(int show_command) {
  (void)show_command;  // Windows starts the copy; it shows no window of its own
  char copy[kPath], command[kCommandLine];
  if (g_package.payload_start == 0 || !MakeTempCopy(copy, g_package.payload_start)) return false;
  if (!AfterRestartCommand(command, sizeof command, copy, g_current.index,
                           g_startup.switches.launch_choice, g_startup.per_user) ||
      !AddRunOnceValue(command)) {
    DeleteFileA(copy);
    return false;
  }
  return true;
}

}  // namespace ferry::stub
