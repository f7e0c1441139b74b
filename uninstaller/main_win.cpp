// Ferry's uninstaller. The program the user (or a script, or Windows' list of programs)
// starts hands the work to a copy of itself in the temporary folder and waits for it;
// the copy reads the log appended to its file, asks, removes, and reports. An update's
// installer runs it in place to remove what the previous version left over.
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <cstring>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/run_log.h"
#include "common/system_library_win.h"
#include "common/text.h"
#include "format/uninstaller_data.h"
#include "uninstaller/close_programs_win.h"
#include "uninstaller/command_line.h"
#include "uninstaller/dialogs_win.h"
#include "uninstaller/exit_codes.h"
#include "uninstaller/log_reader.h"
#include "uninstaller/paths.h"
#include "uninstaller/previous_log.h"
#include "uninstaller/self_copy_win.h"
#include "uninstaller/uninstall_win.h"

namespace ferry::uninstaller {

namespace ud = format::uninstaller_data;
using stub::kPath;

namespace {

// A log far larger than any installation writes is no uninstaller of ours.
constexpr uint32_t kMaxFileSize = 64u << 20;

const char* const kDefaultTexts[ud::kTextCount] = {
    "Uninstall",
    "Do you want to remove this program and all of its components?",
    "Removing the program...",
    "The program was removed from your computer.",
    "The program was removed. Some of its files are in use: restart Windows to finish "
    "removing them.",
    "The uninstall information is damaged. Only what could be read was removed.",
};

struct FileBytes {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ~FileBytes() { std::free(bytes); }
};

bool ReadWholeFile(const char* path, FileBytes* out) {
  stub::UniqueFile file(stub::OpenFileForMode(path, stub::FileMode::kRead));
  if (!file) return false;
  uint32_t size = stub::FileSizeOf(file.get());
  if (size == 0 || size > kMaxFileSize) return false;
  out->bytes = static_cast<uint8_t*>(std::malloc(size));
  out->size = size;
  return out->bytes && stub::ReadFromFile(file.get(), out->bytes, size) == stub::FileStatus::kOk;
}

// The copy works only for a started program that is the same file as itself, so that a
// mistaken /ORIGIN can never point the log at another folder.
bool SameFile(const FileBytes& own, const char* origin) {
  FileBytes other;
  return ReadWholeFile(origin, &other) && other.size == own.size &&
         std::memcmp(other.bytes, own.bytes, own.size) == 0;
}

using DialogTexts = char[ud::kTextCount][1024];

// The dialogs' texts: the log's, else the defaults.
void FillTexts(const UninstallLog& log, DialogTexts& texts) {
  for (int i = 0; i < ud::kTextCount; ++i) {
    const Counted& text = log.texts[i];
    if (text.length == 0) {
      stub::CopyText(texts[i], sizeof texts[i], kDefaultTexts[i]);
      continue;
    }
    size_t n = text.length < sizeof texts[i] ? text.length : sizeof texts[i] - 1;
    std::memcpy(texts[i], text.text, n);
    texts[i][n] = 0;
  }
}

void AdvanceProgress(void* window) { static_cast<ProgressWindow*>(window)->Advance(); }

int ExitCodeOf(const UninstallLog& log, const UninstallOutcome& outcome) {
  if (log.damaged || log.out_of_memory) return kExitDamagedLog;
  if (outcome.failed) return kExitFailed;
  return outcome.restart_needed ? kExitRestartNeeded : kExitDone;
}

int ResultText(int exit_code) {
  switch (exit_code) {
    case kExitDamagedLog: return ud::kDamaged;
    case kExitRestartNeeded: return ud::kRestart;
    default: return ud::kDone;
  }
}

int Remove(const UninstallLog& log, const RemovalTarget& target, const CommandLine& command) {
  static DialogTexts texts;  // not on the stack: no frame reaches a page (stub/CMakeLists.txt)
  FillTexts(log, texts);
  bool quiet = command.silent || (log.options & ud::kNeverAsk);
  if (!quiet && !AskToRemove(texts[ud::kTitle], texts[ud::kQuestion])) {
    stub::LogLine("cancelled by the user");
    return kExitCancelled;
  }
  CloseRunningPrograms(log, target.origin, command.force_close);
  UninstallOutcome outcome;
  int exit_code;
  if (quiet) {
    outcome = RemoveInstallation(log, target, nullptr, nullptr);
    return ExitCodeOf(log, outcome);
  }
  ProgressWindow progress(texts[ud::kTitle], texts[ud::kProgress], CountSteps(log));
  outcome = RemoveInstallation(log, target, AdvanceProgress, &progress);
  exit_code = ExitCodeOf(log, outcome);
  ShowResult(progress.window(), texts[ud::kTitle], texts[ResultText(exit_code)],
             exit_code != kExitDone);
  return exit_code;
}

int ReadLogAndRemove(const char* self, const char* origin, const char* parking,
                     const CommandLine& command) {
  FileBytes own;
  if (!ReadWholeFile(self, &own)) return kExitFailed;
  if (origin != self && !SameFile(own, origin)) return kExitFailed;
  UninstallLog log;
  ReadUninstallLog(own.bytes, own.size, AppendedDataOffset(own.bytes, own.size), &log);
  if (log.damaged || log.out_of_memory) stub::LogLine("the uninstall log is damaged");
  // A DLL's DllUnregisterServer may use COM.
  HRESULT com = CoInitialize(nullptr);
  RemovalTarget target;
  target.origin = origin;
  target.parking = parking;
  int exit_code = Remove(log, target, command);
  if (SUCCEEDED(com)) CoUninitialize();
  FreeLog(&log);
  return exit_code;
}

bool IsWhole(const UninstallLog& log) { return !log.damaged && !log.out_of_memory; }

bool ReadLogOf(const char* path, FileBytes* file, UninstallLog* log) {
  if (!ReadWholeFile(path, file)) return false;
  ReadUninstallLog(file->bytes, file->size, AppendedDataOffset(file->bytes, file->size), log);
  return IsWhole(*log);
}

bool FolderOf(const char* path, char* out) {
  stub::CopyText(out, kPath, path);
  return ToParentFolder(out);
}

// Of the previous version's log (read from the copy the installer made), what this
// version's own log lists stays; the rest is removed as a whole installation is. A log
// that does not read whole, on either side, removes nothing.
int RemovePreviousVersion(const char* self, const CommandLine& command) {
  const char* previous_uninstaller = command.previous_uninstaller;
  stub::LogLine("previous version", previous_uninstaller);
  FileBytes own, copy;
  UninstallLog current, previous;
  char own_folder[kPath], previous_folder[kPath];
  int exit_code = kExitDamagedLog;
  if (ReadLogOf(self, &own, &current) && current.end == LogEnd::kComplete &&
      ReadLogOf(command.remove_previous, &copy, &previous) && FolderOf(self, own_folder) &&
      FolderOf(previous_uninstaller, previous_folder) &&
      LeaveOnlyStaleItems(&previous, previous_folder, current, own_folder)) {
    RemovalTarget target;
    target.origin = previous_uninstaller;
    target.previous_version = true;
    target.origin_is_own_file = stub::EqualsIgnoringCase(previous_uninstaller, self);
    HRESULT com = CoInitialize(nullptr);  // a DLL's DllUnregisterServer may use COM
    exit_code = ExitCodeOf(previous, RemoveInstallation(previous, target, nullptr, nullptr));
    if (SUCCEEDED(com)) CoUninitialize();
  } else {
    stub::LogLine("the uninstall log is damaged");
  }
  FreeLog(&current);
  FreeLog(&previous);
  return exit_code;
}

// The removal with its run log (--log): what was removed or kept, and the exit code.
int Work(const char* self, const char* origin, const char* parking, const CommandLine& command) {
  if (command.log[0]) stub::OpenRunLog(command.log, origin);
  stub::LogStartTime("Ferry uninstaller");
  stub::LogLine("uninstaller", origin);
  int exit_code = command.remove_previous[0] ? RemovePreviousVersion(self, command)
                                             : ReadLogAndRemove(self, origin, parking, command);
  stub::LogNumber("exit code", exit_code);
  stub::CloseRunLog();
  return exit_code;
}

}  // namespace

int Main() {
  stub::RestrictDllSearchToSystem();
  // A UTF-8 Package's uninstaller runs in UTF-8 (its manifest asks Windows for it): its
  // log's names are UTF-8, and texts are cut at whole characters.
  stub::SetUtf8Texts(GetACP() == CP_UTF8);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  static CommandLine command;  // static: zero in .bss, not a 521-byte image in .data
  if (!ParseCommandLine(GetCommandLineA(), &command)) return kExitFailed;
  // Without a log file named, the lines have nowhere to go.
  if (!command.log[0]) stub::DropRunLog();
  char self[kPath];
  DWORD n = GetModuleFileNameA(nullptr, self, kPath);
  if (n == 0 || n >= kPath) return kExitFailed;
  // An update's removal of the previous version runs in place: this program's file is
  // the new version's, and stays.
  if (command.remove_previous[0]) return Work(self, self, nullptr, command);
  if (command.origin[0]) {
    char parking[kPath];
    return Work(self, command.origin, ParkingPathOf(self, parking) ? parking : nullptr, command);
  }
  int exit_code = kExitFailed;
  if (RunFromTemporaryCopy(self, command, &exit_code)) return exit_code;
  return Work(self, self, nullptr, command);
}

}  // namespace ferry::uninstaller

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return ferry::uninstaller::Main(); }
