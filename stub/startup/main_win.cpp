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
#include "common/text.h"
#include "engine/install.h"
#include "engine/install_state.h"
#include "format/file_table.h"
#include "format/setup_header.h"
#include "package/file_entries.h"
#include "package/package.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/install_folder.h"
#include "startup/architecture.h"
#include "startup/automation.h"
#include "startup/relaunch.h"
#include "startup/scope.h"
#include "startup/scope_win.h"
#include "startup/startup.h"
#include "startup/startup_win.h"
#include "startup/switches.h"
#include "startup/update.h"
#include "system/programs.h"
#include "system/restart.h"
#include "wizard/wizard.h"

namespace ferry::stub {
namespace {

namespace ft = format::file_table;

const Switches& Switch() { return g_startup.switches; }
const AutomationSwitches& Automation() { return g_automation; }

// Post-restart mode: the Variant's programs of events 1 to 3, and 4 with the launch
// choice, as a post-restart run.
ExitCode RunAfterRestart() {
  int index = Switch().post_restart_variant - 1;
  if (index >= g_package.variant_count) return kExitNothingInstalled;  // no such Variant
  SelectVariant(index);
  RunProgramEntries(kEventAfterInstall, kAllEntries, true);
  RunProgramEntries(kEventEndPage, kAllEntries, true);
  RunProgramEntries(kEventAfterWizard, kAllEntries, true);
  if (Switch().launch_choice) RunProgramEntries(kEventLaunch, kRunEntriesOnly, true);
  return kExitDone;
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

// Who this run installs for, from the Package and the switches; kAsk until the user
// answers (the folders are then those of the Package's default for silent runs).
Scope g_scope = Scope::kMachine;
// The question was not asked because a copy installed for all users decided it: the
// wizard still needs the rights.
bool g_elevate_for_copy = false;

// Also whether the product is 64-bit: its folders and registry view are then 64-bit
// Windows' own.
void ChooseScopeAndView() {
  uint32_t options = SetupU32(format::setup_header::kOptions);
  g_scope = ChooseScope(options, Automation().all_users, Automation().current_user,
                        Automation().silent || g_package.silent_mode);
  Scope asked = g_scope;
  g_scope = FindInstalledCopy(g_scope, options);
  g_elevate_for_copy = asked == Scope::kAsk && g_scope == Scope::kMachine;
  Scope taken = g_scope == Scope::kAsk ? AskDefault(options) : g_scope;
  g_startup.per_user = taken == Scope::kUser;
  namespace sh = format::setup_header;
  g_startup.view64 = (options & (sh::kArchX64 | sh::kArchArm64)) != 0;
}

// A 64-bit product on Windows that cannot run it is refused before anything is written.
// Returns: true when this Windows runs the product.
bool CheckArchitecture() {
  const char* needed = RequiredWindows(SetupU32(format::setup_header::kOptions), DetectNativeSystem());
  if (!needed) return true;
  char text[1024];
  FormatMessageText(text, sizeof text, MessageText(msg::kUnsupportedSystem), needed);
  LogLine("error", text);
  if (!Automation().silent) ShowMessage(text, MB_ICONSTOP);
  return false;
}

// The Package, its scope, then every Variant's default install folder.
// Returns: true when the Package loaded whole.
bool LoadPackageAndFolders() {
  bool loaded = LoadPackage();
  if (g_package.loaded) {
    ChooseScopeAndView();
    ComputeDefaultFolders();
    ProposeInstalledFolder();
  }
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
  if (g_package.preview_mode || g_install.error_code != InstallError::kNone) return;
  ft::FileEntry entry;
  if (!EntryByIndex(g_install.screen_saver_position - 1, &entry)) return;
  char destination[kDestinationPath];
  if (ResolveDestination(entry, destination) != DestinationStatus::kOk) return;
  // Windows' own rundll32 by its full path: a bare name is looked up in the installer's
  // folder first, where a program planted beside a downloaded setup.exe would run.
  char system[kPath];
  UINT length = GetSystemDirectoryA(system, kPath);
  if (length == 0 || length >= kPath) return;
  char command[kDestinationPath + kPath + 48];
  wsprintfA(command, "\"%s\\rundll32.exe\" desk.cpl,InstallScreenSaver %s", system, destination);
  WinExec(command, SW_SHOWNORMAL);
}

// A UTF-8 Package reads right only where Windows runs this program in UTF-8, as its
// manifest asks (Windows 10 version 1903 and later). The message is the program's own:
// the Package's texts would show garbled here. Returns: true when the texts read right.
bool CheckTextCodePage() {
  if (!SetupOption(format::setup_header::kUtf8Texts) || Utf8Texts()) return true;
  const char* text = "This installer needs Windows 10 version 1903 or later.";
  LogLine("error", text);
  if (!Automation().silent && !g_package.silent_mode) MessageBoxA(nullptr, text, "Setup", MB_ICONSTOP);
  return false;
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
  if (!g_restart.needed || g_install.error_code != InstallError::kNone) return false;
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

// Returns: kExitNothingInstalled when the run cannot go on; otherwise kExitDone, and
// Finish reads what the installation came to.
ExitCode RunModes(const char* arguments) {
  if (Switch().delete_self) {
    char own[kPath] = {};
    GetModuleFileNameA(nullptr, own, kPath);
    own[kPath - 1] = '\0';
    ReplaceAtRestart(nullptr, own, g_startup.nt);
  }
  // The Package first: whether this Windows can run it is known before anything is
  // written (the log file, a temporary copy, the install).
  bool loaded = LoadPackageAndFolders();
  if (loaded && !CheckTextCodePage()) return kExitNeedsNewerWindows;
  OpenRequestedRunLog();
  if (!loaded) return kExitNothingInstalled;
  if (Switch().post_restart_variant >= 1) return RunAfterRestart();
  if (!RegisterMainClass()) return kExitNothingInstalled;
  if (Switch().skip_if_installed && InstalledKeyExists()) {
    LogLine("already installed");
    return kExitDone;
  }
  // A run driven by automation switches waits for its own end in place: a relaunched
  // copy would return at once, without them.
  if (!Switch().delete_self && !Automation().given && StartedFromRemovableMedia() &&
      RelaunchFromTemp(g_startup.show_command)) {
    return kExitDone;
  }
  if (!TakeLanguage()) return kExitNothingInstalled;
  if (Automation().help) {
    ShowSwitchHelp();
    return kExitDone;
  }
  if (!CheckArchitecture()) return kExitUnsupportedSystem;
  if (!AcceptInstalledVersion()) return kExitNewerInstalled;
  if (g_scope == Scope::kRefused) {
    LogLine("error", "the Package refuses this install scope");
    return kExitNothingInstalled;
  }
  if (g_scope == Scope::kAsk) {
    int exit_code = kExitDone;
    if (!SettleAskedScope(arguments, &exit_code)) return ExitCode(exit_code);
    ComputeDefaultFolders();
  }
  if (g_elevate_for_copy) {
    int exit_code = kExitDone;
    if (!SettleScopeOfInstalledCopy(arguments, &exit_code)) return ExitCode(exit_code);
  }
  if (!ApplyAutomationSwitches()) return kExitNothingInstalled;
  if (g_package.silent_mode) {
    RunSilentInstall();
  } else if (!RunWizard()) {
    return kExitNothingInstalled;
  }
  InstallScreenSaver();
  if (g_message_owners.background_window)
    ShowWindow(static_cast<HWND>(g_message_owners.background_window), SW_HIDE);
  if (OfferRestart()) return kExitDone;
  CloseWizardWindows();
  if (!g_package.preview_mode && !g_restart.needed && !WizardAborted() &&
      g_install.error_code == InstallError::kNone) {
    RunProgramEntries(kEventAfterWizard, kAllEntries, false);
    if (Switch().launch_choice) RunProgramEntries(kEventLaunch, kRunEntriesOnly, false);
  }
  return kExitDone;
}

// The install error, as the End page would show it, while the texts are loaded.
void LogInstallError() {
  if (g_install.error_code == InstallError::kNone) return;
  char text[1024];
  FormatErrorMessage(text, sizeof text, g_install.error_code);
  LogNumber("error", ExitCodeOf(g_install.error_code), text);
}

// `result` is the run mode's exit code; when that is kExitDone, the installation's own
// outcome decides.
int Finish(int result) {
  LogInstallError();
  FreePackage();
  Teardown();
  if (result == kExitDone) result = ExitCodeOf(g_install.error_code);
  if (result == kExitDone && WizardAborted()) {
    LogLine("cancelled by the user");
    result = Automation().cancel_exit_code;
  }
  if (g_restart.needed) {
    result = Automation().restart_code_given ? Automation().restart_exit_code : kExitRestartNeeded;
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
  OpenRequestedRunLog();
  LogLine("error", "a switch is not understood");
  return false;
}

}  // namespace

int RunInstaller(HINSTANCE instance, const char* command_line, int show_command) {
  if (!StartupInitialise(instance)) return kExitDone;  // another installer is running
  g_startup.show_command = show_command;
  g_startup.screen_width = GetSystemMetrics(SM_CXSCREEN);
  g_startup.screen_height = GetSystemMetrics(SM_CYSCREEN);
  if (!ReadSwitches(command_line)) return Finish(kExitNothingInstalled);
  return Finish(RunModes(command_line ? command_line : ""));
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
