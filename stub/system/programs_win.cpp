// Program entries: programs started, or documents opened with their associated
// program, at the moments of the run their event code names.
#include <windows.h>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/run_log.h"
#include "common/state.h"
#include "common/text.h"
#include "format/file_table.h"
#include "format/variant_table.h"
#include "package/file_entries.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/install_folder.h"
#include "paths/variables.h"
#include "system/open.h"
#include "system/programs.h"
#include "system/restart.h"

namespace ferry::stub {
namespace {

namespace ft = format::file_table;
namespace msg = format::variant_table::message;

constexpr DWORD kStillActive = 259;
constexpr DWORD kDeleteRetryMs = 2000;
constexpr size_t kRunCommandLine = 520;

// `question` with the file's name, unless its text is empty.
// Returns: false when the user answered anything but Yes.
bool UserAgrees(MessageId question, const char* path) {
  const char* pattern = MessageText(question);
  if (pattern[0] == '\0') return true;
  char text[2048];
  FormatMessageText(text, sizeof text, pattern, BaseName(path));
  return ShowMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The short (8.3) form of an existing file. Returns: false when it does not exist.
bool ShortPathOf(const char* path, char out[kPath]) {
  DWORD length = GetShortPathNameA(path, out, kPath);
  return length != 0 && length < kPath;
}

void ViewEntry(const char* path) {
  if (!OpensForReading(path)) return;
  char short_path[kPath];
  if (!ShortPathOf(path, short_path)) return;
  OpenWithAssociation(short_path, ViewExtension(path));
}

// Deletes a program that has ended; a program that still held its own file open gets
// one more try two seconds later.
void DeleteProgram(const char* path) {
  if (DeleteFileA(path)) return;
  Sleep(kDeleteRetryMs);
  DeleteFileA(path);
}

void RunEntry(const ft::FileEntry& entry, const char* path) {
  char folder[kPath];
  InstallFolderWithoutBackslash(folder);
  SetCurrentDirectoryA(folder);
  char program[kPath];
  if (!ShortPathOf(path, program)) return;
  char arguments[kRunCommandLine];
  size_t length = ExpandVariables(arguments, entry.items[8], sizeof arguments);
  if (length >= sizeof arguments) return;  // cut arguments would start something else
  if (entry.flags & ft::kWait) {
    RunProgram(program, arguments, true);
    if (entry.flags & ft::kDeleteAfterRun) DeleteProgram(path);
    return;
  }
  char line[kPath];
  if (BuildCommandLine(line, sizeof line, program, arguments)) WinExec(line, SW_SHOWNORMAL);
}

void HandleEntry(const ft::FileEntry& entry) {
  bool view = (entry.flags & ft::kView) != 0;
  if ((entry.flags & ft::kAskBeforeRun) &&
      !UserAgrees(view ? msg::kViewQuestion : msg::kRunQuestion, entry.items[0])) {
    return;
  }
  char path[kDestinationPath];
  if (ResolveDestination(entry, path) != DestinationStatus::kOk) return;
  LogLine(view ? "opened" : "started", path);
  if (view) {
    ViewEntry(path);
  } else {
    RunEntry(entry, path);
  }
}

// Waits for `process` to end. Messages sent to the installer's windows are delivered
// meanwhile; posted ones stay queued for after the program has ended.
void WaitForProgram(HANDLE process) {
  DWORD code = 0;
  while (GetExitCodeProcess(process, &code) && code == kStillActive) {
    MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_SENDMESSAGE);
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
}

}  // namespace

bool RunProgram(const char* program, const char* arguments, bool wait) {
  char line[kRunCommandLine];
  if (!BuildCommandLine(line, sizeof line, program, arguments)) return false;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                      nullptr, &startup, &process)) {
    return false;
  }
  UniqueHandle process_handle(process.hProcess);
  UniqueHandle thread_handle(process.hThread);
  if (wait) WaitForProgram(process.hProcess);
  return true;
}

bool HasProgramEntries(ProgramEvent event, EntryFilter filter) {
  bool found = false;
  bool restart_pending = g_restart.needed;
  ForEachEntry([&](const ft::FileEntry* entry) {
    found = found || ProgramEntrySelected(entry->flags, event, filter, false, restart_pending);
  });
  return found;
}

void RunProgramEntries(ProgramEvent event, EntryFilter filter, bool post_restart) {
  if (g_package.preview_mode || CurrentEntryCount() == 0) return;
  bool restart_pending = g_restart.needed;
  ForEachEntry([&](const ft::FileEntry* entry) {
    if (ProgramEntrySelected(entry->flags, event, filter, post_restart, restart_pending)) {
      HandleEntry(*entry);
    }
  });
}

}  // namespace ferry::stub
