#include "startup/scope_win.h"

#include <windows.h>
#include <shellapi.h>

#include "common/handles_win.h"
#include "common/run_log.h"
#include "common/state.h"
#include "common/text.h"
#include "format/setup_header.h"
#include "package/setup_header.h"
#include "startup/relaunch.h"
#include "startup/scope.h"
#include "wizard/wizard.h"

namespace ferry::stub {
namespace {

enum class Elevation { kRan, kDeclined, kFailed };

// The longest command line passed on: every switch with two paths and room to spare.
constexpr size_t kElevatedArguments = 4 * kPath;

// Starts this program through the shell's "runas" verb, which shows the UAC prompt,
// and waits for it. The unelevated run shows no window meanwhile, and its run log ends
// first: the elevated copy writes the same --log file.
Elevation RunElevatedCopy(const char* arguments, DWORD* exit_code) {
  char program[kPath] = {};
  char parameters[kElevatedArguments];
  DWORD length = GetModuleFileNameA(nullptr, program, kPath);
  const char* parts[] = {arguments, kAllUsersSwitch};
  if (length == 0 || length >= kPath || !JoinText(parameters, sizeof parameters, parts, 2)) {
    return Elevation::kFailed;
  }
  SHELLEXECUTEINFOA run = {};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = "runas";
  run.lpFile = program;
  run.lpParameters = parameters;
  run.nShow = g_startup.show_command;
  LogLine("install scope", "all users, elevated");
  CloseRunLog();
  if (!ShellExecuteExA(&run)) {
    return GetLastError() == ERROR_CANCELLED ? Elevation::kDeclined : Elevation::kFailed;
  }
  UniqueHandle process(run.hProcess);
  if (!process) return Elevation::kFailed;
  WaitForSingleObject(process.get(), INFINITE);
  return GetExitCodeProcess(process.get(), exit_code) ? Elevation::kRan : Elevation::kFailed;
}

// Windows Vista and later ask for rights through UAC; earlier ones run with what they have.
bool HasUac() { return g_startup.nt && LOBYTE(LOWORD(GetVersion())) >= 6; }

}  // namespace

bool SettleAskedScope(const char* arguments, int* exit_code) {
  bool all_users = AskDefault(SetupU32(format::setup_header::kOptions)) == Scope::kMachine;
  for (;;) {
    ScopeAnswer answer = AskInstallScope(all_users);
    if (answer == ScopeAnswer::kCancel) {
      LogLine("cancelled by the user");
      *exit_code = g_automation.cancel_exit_code;
      return false;
    }
    g_startup.per_user = answer == ScopeAnswer::kCurrentUser;
    if (g_startup.per_user || !HasUac()) break;
    DWORD code = 0;
    Elevation elevation = RunElevatedCopy(arguments, &code);
    if (elevation == Elevation::kRan) {
      *exit_code = int(code);
      return false;
    }
    if (elevation == Elevation::kFailed) break;  // goes on here: a denied write says so
    all_users = true;  // the prompt was declined: the question again
  }
  LogLine("install scope", g_startup.per_user ? "current user" : "all users");
  return true;
}

bool SettleScopeOfInstalledCopy(const char* arguments, int* exit_code) {
  if (!HasUac()) return true;
  DWORD code = 0;
  Elevation elevation = RunElevatedCopy(arguments, &code);
  if (elevation == Elevation::kFailed) return true;  // goes on here: a denied write says so
  *exit_code = elevation == Elevation::kRan ? int(code) : g_automation.cancel_exit_code;
  if (elevation == Elevation::kDeclined) LogLine("cancelled by the user");
  return false;
}

}  // namespace ferry::stub
