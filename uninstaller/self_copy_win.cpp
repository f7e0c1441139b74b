#include "uninstaller/self_copy_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/run_log.h"
#include "common/test_seams_win.h"
#include "common/text.h"
#include "format/records.h"
#include "format/uninstall_log.h"
#include "uninstaller/removal_win.h"

namespace ferry::uninstaller {

namespace {

constexpr DWORD kDeleteWindowMs = 5000;
constexpr DWORD kDeleteRetryMs = 50;

bool IsNt() { return (GetVersion() & 0x80000000u) == 0; }

// A new file in the run's private temporary folder (PrivateTempFolder: no other user
// can plant a DLL beside the copy that runs), holding a copy of `self`.
bool MakeCopy(const char* self, char* copy) {
  for (unsigned n = 1; n <= 998; ++n) {
    if (!stub::NumberedTempName(copy, "Un", n, ".exe")) return false;
    if (CopyFileA(self, copy, TRUE)) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return false;
}

// The copy's image stays mapped for a moment after the process has ended.
void RemoveWhenReleased(const char* path) {
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return;
  for (DWORD waited = 0; waited < kDeleteWindowMs; waited += kDeleteRetryMs) {
    if (DeleteFileA(path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return;
    Sleep(kDeleteRetryMs);
  }
  DeleteAtRestart(path, IsNt());
}

// This program's own file, moved beside the copy, cannot go while it runs.
void RemoveParkedSelf(const char* copy) {
  char parked[kPath];
  if (!ParkingPathOf(copy, parked) || GetFileAttributesA(parked) == INVALID_FILE_ATTRIBUTES) return;
  if (!DeleteFileA(parked)) DeleteAtRestart(parked, IsNt());
}

// True when the installation was made for all users on a Windows with UAC and this
// program runs without administrator rights (its level is "asInvoker" where the user
// chose the scope): the copy then asks Windows for them, as the installer did. A per-user
// installation never asks.
bool NeedsRights(const char* self) {
  if (LOBYTE(LOWORD(GetVersion())) < 6) return false;
  uint8_t last[format::kRecordHeaderSize];
  stub::UniqueFile file(stub::OpenFileForMode(self, stub::FileMode::kRead));
  if (!file || stub::SeekFromEnd(file.get(), -int32_t(sizeof last)) == INVALID_SET_FILE_POINTER ||
      stub::ReadFromFile(file.get(), last, sizeof last) != stub::FileStatus::kOk) {
    return false;
  }
  format::RecordHeader end = format::ParseRecordHeader(last);
  if (end.type != format::kEndRecord || (end.flags & format::uninstall_log::kLogPerUser)) return false;
  if (stub::AccessDeniedForTest("rights")) return true;
  stub::UniqueHandle token;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) &&
         GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         !elevation.TokenIsElevated;
}

// Starts `command` (the copy's quoted path, then its arguments) through the shell's
// "runas" verb, which shows the UAC prompt. Returns: the process, or null.
HANDLE StartWithRights(const char* copy, const char* command) {
  SHELLEXECUTEINFOA run = {};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = "runas";
  run.lpFile = copy;
  run.lpParameters = command + std::strlen(copy) + 2;  // after the quoted path
  run.nShow = SW_SHOWNORMAL;
  stub::LogLine("asking Windows for administrator rights");
  return ShellExecuteExA(&run) ? run.hProcess : nullptr;
}

// The copy's command line: "<copy>" [/X] [--log="<file>"] [--force-close-applications]
// /ORIGIN=<self>. The copy runs in this program's current folder, where a relative log
// path means the same.
bool StartAndWait(const char* copy, const char* self, const CommandLine& given, int* exit_code) {
  char command[4 * kPath];
  bool log = given.log[0] != 0;
  const char* parts[] = {"\"", copy, given.silent ? "\" /X" : "\"", log ? " --log=\"" : "",
                         given.log, log ? "\"" : "",
                         given.force_close ? " --force-close-applications" : "", " /ORIGIN=", self};
  if (!stub::JoinText(command, sizeof command, parts, 9)) return false;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (NeedsRights(self)) {
    process.hProcess = StartWithRights(copy, command);
  } else if (!CreateProcessA(copy, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process)) {
    return false;
  }
  stub::UniqueHandle thread(process.hThread), handle(process.hProcess);
  if (!handle) return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.hProcess, &code)) return false;
  *exit_code = int(code);
  return true;
}

}  // namespace

bool ParkingPathOf(const char* copy, char* out) {
  const char* parts[] = {copy, ".origin"};
  return stub::JoinText(out, kPath, parts, 2);
}

bool RunFromTemporaryCopy(const char* self, const CommandLine& command, int* exit_code) {
  char copy[kPath];
  if (!MakeCopy(self, copy)) return false;
  bool ran = StartAndWait(copy, self, command, exit_code);
  RemoveWhenReleased(copy);
  if (ran) RemoveParkedSelf(copy);
  // The private folder goes with the last file in it: now, or after it at the restart.
  char folder[kPath];
  if (!stub::RemovePrivateTempFolder() && stub::PrivateTempFolder(folder)) {
    stub::StripTrailingBackslash(folder);
    DeleteAtRestart(folder, IsNt());
  }
  return ran;
}

}  // namespace ferry::uninstaller
