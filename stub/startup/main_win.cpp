// The installer's entry: start-up, switches, the Package, one run mode, the restart
// prompt, the programs at the end, and teardown, in that order. Every path ends in
// Finish, which frees the Package and tears down exactly once.
#include <windows.h>

#include "common/handles_win.h"
#include "common/state.h"
#include "engine/file_writer.h"
#include "engine/install.h"
#include "format/file_table.h"
#include "format/setup_header.h"
#include "package/file_entries.h"
#include "package/package.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/install_folder.h"
#include "startup/relaunch.h"
#include "startup/switches.h"
#include "startup/startup.h"
#include "startup/startup_win.h"
#include "system/programs.h"
#include "wizard/wizard.h"

namespace ferry::stub {
namespace {

namespace ft = format::file_table;

const Switches& Switch() { return g_startup.switches; }

// Post-restart mode: the Variant's programs of events 1 to 3, and 4 with the launch
// choice, as a post-restart run.
int RunAfterRestart() {
  int index = Switch().post_restart_variant - 1;
  if (index >= g_package.variant_count) return -1;  // the Package has no such Variant
  SelectVariant(index);
  RunProgramEntries(kEventAfterInstall, kAllEntries, true);
  RunProgramEntries(kEventEndPage, kAllEntries, true);
  RunProgramEntries(kEventAfterWizard, kAllEntries, true);
  if (Switch().launch_choice) RunProgramEntries(kEventLaunch, kRunEntriesOnly, true);
  return 0;
}

// A program started from a removable disk or CD-ROM runs from a temporary copy.
bool StartedFromRemovableMedia() {
  char path[kPath] = {};
  GetModuleFileNameA(nullptr, path, kPath);
  path[kPath - 1] = '\0';
  bool drive_letter = path[0] != '\0' && path[1] == ':' && !(path[0] == '\\' && path[1] == '\\');
  if (drive_letter) path[3] = '\0';  // "X:\"
  UINT type = GetDriveTypeA(path);
  return type == DRIVE_REMOVABLE || type == DRIVE_CDROM;
}

// The Package, then every Variant's default install folder.
// Returns: true when the Package loaded whole.
bool LoadPackageAndFolders() {
  bool loaded = LoadPackage();
  if (g_package.loaded) ComputeDefaultFolders();
  return loaded;
}

// Wizard mode. Returns: false when the windows cannot be created.
bool RunWizard() {
  if (!SetupOption(format::setup_header::kKeepVisualStyles)) UseClassicControls();
  if (!CreateWizardWindows()) return false;
  RunPageSequence();
  return true;
}

void InstallScreenSaver() {
  if (g_package.preview_mode || g_install.error_code != kInstallOk) return;
  ft::FileEntry entry;
  if (!EntryByIndex(g_install.screen_saver_position - 1, &entry)) return;
  char destination[kDestinationPath];
  if (ResolveDestination(entry, destination) != kDestinationOk) return;
  char command[kDestinationPath + 64];
  wsprintfA(command, "rundll32 desk.cpl,InstallScreenSaver %s", destination);
  WinExec(command, SW_SHOWNORMAL);
}

// Returns: false when the token cannot be opened on NT; the restart is then skipped.
bool RestartWindows() {
  if (g_startup.nt) {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token.put())) {
      return false;
    }
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
  }
  ExitWindowsEx(EWX_REBOOT, 0);
  return true;
}

// True when Windows is being restarted (nothing more runs then).
bool OfferRestart() {
  if (!g_install.restart_needed || g_install.error_code != kInstallOk) return false;
  bool preview = g_package.preview_mode;
  if (!preview && !WizardAborted()) {
    const Record& table = g_package.slots[g_current.index].file_table;
    if (AfterRestartProgramsWanted(table.bytes, table.size))
      ScheduleAfterRestart(g_startup.show_command);
  }
  int answer = ShowRestartPrompt(g_message_owners.frame_dialog);
  if (answer != IDOK || preview) return false;
  return RestartWindows();
}

// Destroys the background window and pumps until the quit message its destruction posts.
void CloseWizardWindows() {
  HWND background = static_cast<HWND>(g_message_owners.background_window);
  if (!background) return;
  DestroyWindow(background);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  g_message_owners.background_window = nullptr;
  g_message_owners.frame_dialog = nullptr;
}

int RunModes() {
  if (Switch().delete_self) {
    char own[kPath] = {};
    GetModuleFileNameA(nullptr, own, kPath);
    own[kPath - 1] = '\0';
    ReplaceAtRestart(nullptr, own);
  }
  bool post_restart = Switch().post_restart_variant >= 1;
  if (post_restart || Switch().skip_if_installed) {
    if (!LoadPackageAndFolders()) return -1;
    if (post_restart) return RunAfterRestart();
  }
  if (!RegisterMainClass()) return -1;
  if (Switch().skip_if_installed && InstalledKeyExists()) return 0;
  if (!Switch().delete_self && StartedFromRemovableMedia() &&
      RelaunchFromTemp(g_startup.show_command)) {
    return 0;
  }
  if (!g_package.loaded && !LoadPackageAndFolders()) return -1;
  if (g_package.silent_mode) {
    RunSilentInstall();
  } else if (!RunWizard()) {
    return -1;
  }
  InstallScreenSaver();
  if (g_message_owners.background_window)
    ShowWindow(static_cast<HWND>(g_message_owners.background_window), SW_HIDE);
  if (OfferRestart()) return 0;
  CloseWizardWindows();
  if (!g_package.preview_mode && !g_install.restart_needed && !WizardAborted() &&
      g_install.error_code == kInstallOk) {
    RunProgramEntries(kEventAfterWizard, kAllEntries, false);
    if (Switch().launch_choice) RunProgramEntries(kEventLaunch, kRunEntriesOnly, false);
  }
  return 0;
}

int Finish(int result) {
  FreePackage();
  Teardown();
  if (result == 0) result = g_install.error_code;
  if (g_install.restart_needed) result = -2;
  return result;
}

}  // namespace

int RunInstaller(HINSTANCE instance, const char* command_line, int show_command) {
  if (!StartupInitialise(instance)) return 0;
  g_startup.show_command = show_command;
  g_startup.screen_width = GetSystemMetrics(SM_CXSCREEN);
  g_startup.screen_height = GetSystemMetrics(SM_CYSCREEN);
  ParseCommandLine(command_line, &g_startup.switches);
  return Finish(RunModes());
}

}  // namespace ferry::stub

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command) {
  return ferry::stub::RunInstaller(instance, command_line, show_command);
}
