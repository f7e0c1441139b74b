// Registering the installed files marked for registration: ".reg" files are merged with
// regedit and ".tlb" files registered with regtlib, whatever happened to them in this
// run; DLLs written now register themselves, DLLs replaced only at the next restart get
// a RunOnce "regsvr32 /s" value.
#include <windows.h>

#include "common/run_log.h"
#include "common/state.h"
#include "common/text.h"
#include "package/file_entries.h"
#include "paths/destination.h"
#include "system/finish.h"
#include "common/self_registration_win.h"
#include "system/lists.h"
#include "system/registration.h"
#include "system/run_once.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {


void StartTool(const char* tool, const char* path) {
  char command[kPath];
  const char* parts[] = {tool, " \"", path, "\""};
  if (!JoinText(command, sizeof command, parts, 4)) return;  // too long: never cut
  WinExec(command, SW_SHOWNORMAL);
  LogLine("started", command);
}

void RegisterAtRestart(const char* path) {
  char short_path[kPath];
  DWORD n = GetShortPathNameA(path, short_path, kPath);
  const char* name = (n > 0 && n < kPath) ? short_path : path;
  char data[kPath + 16];
  const char* parts[] = {"regsvr32 /s ", name};
  if (JoinText(data, sizeof data, parts, 2)) AddRunOnceValue(data);
}

void RegisterEntry(const ft::FileEntry& entry, InstallResult result) {
  char path[kDestinationPath];
  if (ResolveDestination(entry, path) != DestinationStatus::kOk) return;
  switch (RegistrationKindOf(path)) {
    case RegistrationKind::kRegFile:
      StartTool("regedit -s", path);
      return;
    case RegistrationKind::kTypeLibrary:
      StartTool("regtlib -q", path);
      return;
    case RegistrationKind::kDll:
      break;
  }
  if (result == InstallResult::kUpdated || result == InstallResult::kInstalled) {
    CallSelfRegistration(path, true);
    LogLine("registered", path);
  } else if (result == InstallResult::kAtRestart) {
    RegisterAtRestart(path);
    LogLine("registered at the restart", path);
  }
}

}  // namespace

void RegisterInstalledFiles(const InstallResult* results) {
  ForEachEntry([&](ft::FileEntry* entry, uint32_t index) {
    InstallResult result = ResultAt(results, index);
    if (entry->flags & ft::kSelfRegister) RegisterEntry(*entry, result);
  });
}

}  // namespace ferry::stub
