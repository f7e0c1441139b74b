// The installer's entry: start-up, switches, the Package, one run mode, the restart
// prompt, the programs at the end, and teardown, in that order. Every path ends in
// Finish, which frees the Package and tears down exactly once.
#include <windows.h>

#include <cstring>

#include "common/command_words.h"
#include "common/handles_win.h"
#include "common/memory.h"
#include "common/replace_at_restart.h"
#include "common/run_log.h"
#include "common/state.h"
#include "engine/install.h"
#include "format/file_table.h"
#include "format/setup_header.h"
#include "package/file_entries.h"
#include "package/package.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/install_folder.h"
#include "startup/automation.h"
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
const AutomationSwitches& Automation() { return g_automation; }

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
  if (!loaded) LogLine("error", "the Package cannot be loaded");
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
  if (Automation().no_restart) {
    LogLine("restart needed", "not restarting (--no-restart)");
    return false;
  }
  // Unattended, the prompt takes its default button: Restart.
  int answer = Automation().silent ? IDOK : ShowRestartPrompt(g_message_owners.frame_dialog);
  if (answer != IDOK || preview) {
    LogLine("restart needed", "not restarting now");
    return false;
  }
  LogLine("restarting Windows");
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
    ReplaceAtRestart(nullptr, own, g_startup.nt);
  }
  bool post_restart = Switch().post_restart_variant >= 1;
  if (post_restart || Switch().skip_if_installed) {
    if (!LoadPackageAndFolders()) return -1;
    if (post_restart) return RunAfterRestart();
  }
  if (!RegisterMainClass()) return -1;
  if (Switch().skip_if_installed && InstalledKeyExists()) {
    LogLine("already installed");
    return 0;
  }
  // A run driven by automation switches waits for its own end in place: a relaunched
  // copy would return at once, without them.
  if (!Switch().delete_self && !Automation().given && StartedFromRemovableMedia() &&
      RelaunchFromTemp(g_startup.show_command)) {
    return 0;
  }
  if (!g_package.loaded && !LoadPackageAndFolders()) return -1;
  if (Automation().help) {
    ShowSwitchHelp();
    return 0;
  }
  if (!ApplyAutomationSwitches()) return -1;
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

// The install error, as the End page would show it, while the texts are loaded.
void LogInstallError() {
  if (g_install.error_code == kInstallOk) return;
  char text[1024];
  FormatErrorMessage(text, sizeof text, g_install.error_code);
  LogNumber("error", g_install.error_code, text);
}

int Finish(int result) {
  LogInstallError();
  FreePackage();
  Teardown();
  if (result == 0) result = g_install.error_code;
  if (result == 0 && WizardAborted()) {
    LogLine("cancelled by the user");
    result = Automation().cancel_exit_code;
  }
  if (g_install.restart_needed) {
    result = Automation().restart_code_given ? Automation().restart_exit_code : -2;
  }
  LogNumber("exit code", result);
  CloseRunLog();
  return result;
}

// The switches: the automation ones taken out of a copy of the command line, then the
// others from what is left. Returns: false when a switch is not understood.
bool ReadSwitches(const char* command_line) {
  HeapBlock<char> copy;
  size_t length = command_line ? std::strlen(command_line) : 0;
  if (!copy.Allocate(length + 1)) return false;
  CopyText(copy.get(), length + 1, command_line);
  TakeAutomationSwitches(copy.get(), &g_automation);
  ParseCommandLine(copy.get(), &g_startup.switches);
  StartRunLog(command_line ? command_line : "");
  if (!Automation().bad) return true;
  LogLine("error", "a switch is not understood");
  return false;
}

}  // namespace

int RunInstaller(HINSTANCE instance, const char* command_line, int show_command) {
  if (!StartupInitialise(instance)) return 0;
  g_startup.show_command = show_command;
  g_startup.screen_width = GetSystemMetrics(SM_CXSCREEN);
  g_startup.screen_height = GetSystemMetrics(SM_CYSCREEN);
  if (!ReadSwitches(command_line)) return Finish(-1);
  return Finish(RunModes());
}

}  // namespace ferry::stub

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command) {
  return ferry::stub::RunInstaller(instance, command_line, show_command);
}

// The process's entry, in place of the C runtime's start-up code (linked with
// -nostartfiles): the installer needs none of what it sets up (argv, the environment
// copy, TLS callbacks, floating-point and signal set-up), only the static constructors
// (__main) and WinMain's arguments. msvcrt.dll initialises itself when it loads.
extern "C" void __main();

// The destructors of process-wide objects are never run: the installer releases what it
// holds in Teardown and ends with ExitProcess. The compiler registers them with atexit,
// whose table the C runtime's start-up code would have set up; here it takes none.
extern "C" int atexit(void (*)(void)) { return 0; }

namespace {

// The command line after the program's name (quoted or not) and the blanks after it.
LPSTR ArgumentsOf(LPSTR line) {
  using ferry::stub::SkipBlanks, ferry::stub::WordEnd;
  return const_cast<LPSTR>(SkipBlanks(WordEnd(line)));
}

}  // namespace

extern "C" __attribute__((force_align_arg_pointer)) void WinMainCRTStartup() {
  __main();
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
  ExitProcess(UINT(WinMain(GetModuleHandleA(nullptr), nullptr, ArgumentsOf(GetCommandLineA()), show)));
}
