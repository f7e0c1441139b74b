// The process-wide facts every layer reads: the run's start-up facts and switches, the
// run log and the owners of message boxes. Each layer above keeps its own state in its
// own folder (streams/reading_state.h, package/package_state.h, engine/install_state.h,
// wizard/wizard_state.h); a layer never names the state of a layer above it
// (scripts/check-layers.py). The comment on a field says which module writes it and
// what it holds when. Portable: windows are held as void*; any handle the process keeps
// open is owned in the _win.cpp file of the module that opens it (common/handles_win.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/exit_codes.h"
#include "common/text.h"
#include "format/file_table.h"

namespace ferry::stub {

// ---- Start-up (startup/) ----------------------------------------------------------

// The command-line switches /A /B<n> /DEL /N /R /S<path> /V (startup/switches.cpp).
struct Switches {
  bool skip_if_installed = false;        // /A
  int post_restart_variant = 0;          // /B<n>; 0 means not in post-restart mode
  bool delete_self = false;              // /DEL: this is a relaunched temporary copy
  bool launch_choice = true;             // cleared by /N
  bool continue_on_data_errors = false;  // /R
  bool show_wizard = false;              // /V
  bool source_path_given = false;        // /S<path> was read into source_path
  // The program's own path (start-up initialisation) unless /S named another file.
  char source_path[kPath] = {};
};

// The switches for package managers and deployment tools, "--name[=value]" (and "/?"),
// taken out of the command line before the switches above are parsed
// (startup/automation.cpp). Every field starts as zero (the struct then costs the
// program file nothing); each keeps that value when its switch is absent.
struct AutomationSwitches {
  bool given = false;             // any of them: the installer then runs in place
  bool bad = false;               // one had a value that does not parse or fit: exit -1
  bool silent = false;            // --silent: no wizard; boxes get their default answer
  bool no_restart = false;        // --no-restart: Windows is never restarted
  bool help = false;              // --help or /?
  bool all_users = false;         // --all-users: install for every user of the machine
  bool current_user = false;      // --current-user: install for the current user alone
  bool allow_downgrade = false;   // --allow-downgrade: install over a newer version
  // Programs that hold files the installation replaces: --close-applications (the
  // default), --no-close-applications, --force-close-applications (end those that do
  // not close when asked).
  bool close_applications = false;
  bool no_close_applications = false;
  bool force_close_applications = false;
  bool restart_code_given = false;
  int32_t variant = 0;            // --variant=N, 1-based; 0: the Package's choice
  int32_t restart_exit_code = 0;  // --restart-exit-code=N (else -2)
  int32_t cancel_exit_code = 0;   // --cancel-exit-code=N: the user left before the end
  char folder[kPath] = {};        // --dir=PATH; empty: the Variant's default
  char log[kPath] = {};           // --log=FILE; empty: none (a silent run has its own)
  char language[16] = {};         // --language=CODE; empty: the user's language
};

extern AutomationSwitches g_automation;

// Written once by start-up initialisation (startup/startup_win.cpp, main_win.cpp); the
// End page's launch box writes switches.launch_choice.
struct StartupState {
  Switches switches;
  uint32_t os_class = format::file_table::kOsWin95;  // exactly one OsClass bit
  bool nt = false;                  // the NT family: MoveFileExA, all-users folders
  bool nt4 = false;
  int screen_width = 0;
  int screen_height = 0;
  void* instance = nullptr;         // HINSTANCE
  int show_command = 0;             // nCmdShow of the entry
  bool rich_edit2 = false;          // "RICHED20.DLL" loaded: the version 2 class is used
  bool per_user = false;            // installing for the current user alone (see RootKeyOfCode)
  // A 64-bit product: its folders, system folder and registry keys are 64-bit Windows'
  // own (kRootView64), not the 32-bit ones this program sees unless it asks.
  bool view64 = false;
};

extern StartupState g_startup;

// ---- The run log (common/run_log.cpp) ----------------------------------------------

// One line per action of the run, collected in `buffer` and written out whenever it
// fills. Lines wait in the buffer until the run knows whether it has a log file (the
// --log switch, or a silent install's own file); when it has none, or writing fails,
// later lines are dropped: a log never stops the installation.
struct RunLogState {
  bool dropped = false;         // no log for this run, or writing it failed
  // Writes `size` bytes to the open log (its file is the platform's). Returns: false
  // when it failed. Set by the open; null while the run has no log file.
  bool (*write)(const char* bytes, uint32_t size) = nullptr;
  uint32_t used = 0;
  char buffer[1024] = {};
  char path[kPath] = {};        // the full path of the open log; empty: none
};

extern RunLogState g_run_log;

// Owners of message boxes: the frame dialog when it exists, else the background
// window (HWNDs, set and cleared by the wizard windows' owner); none before both.
struct MessageOwners {
  void* frame_dialog = nullptr;
  void* background_window = nullptr;
};

extern MessageOwners g_message_owners;


}  // namespace ferry::stub
