// Programs that hold files the installation replaces: found after the preparation,
// closed (or left running) before the first file is written, and started again at the
// very end of the installation.
#include <windows.h>

#include "common/run_log.h"
#include "common/running_programs_win.h"
#include "engine/install.h"
#include "engine/install_progress.h"
#include "engine/install_state.h"
#include "package/file_entries.h"
#include "package/package_state.h"
#include "package/product.h"
#include "package/variants.h"
#include "paths/destination.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

bool g_restart_closed = false;  // SettleProgramsHoldingFiles closed programs to start again
bool g_closing = false;         // while they close (Cancel's FinishInstallation waits)

// An entry the run writes over an existing file: the file joins the search.
void AddEntryToSearch(const ft::FileEntry* entry, uint32_t index) {
  if ((entry->flags & (ft::kExternal | ft::kFolderEntry)) ||
      EntryResult(int(index)) == InstallResult::kSkipped) {
    return;
  }
  char destination[kDestinationPath];
  if (ResolveDestination(*entry, destination) == DestinationStatus::kOk &&
      GetFileAttributesA(destination) != INVALID_FILE_ATTRIBUTES) {
    AddFileToProgramSearch(destination);
  }
}

// The wizard's question, or the answer of a run nobody watches.
ProgramsChoice Choose() {
  const AutomationSwitches& switches = g_automation;
  if (switches.close_applications || switches.force_close_applications || !g_install.ask_about_programs) {
    return ProgramsChoice::kClose;
  }
  return g_install.ask_about_programs();
}

}  // namespace

ProgramCloseSettings ProgramSettings() {
  ProgramCloseSettings settings;
  if (const ProductInfo* product = Product()) {
    namespace fp = format::product;
    settings.close = product->flags & fp::kCloseApplications;
    settings.timeout_ms = product->close_timeout_ms;
    settings.restart = product->flags & fp::kRestartApplications;
  }
  return settings;
}

bool SettleProgramsHoldingFiles() {
  const AutomationSwitches& switches = g_automation;
  ProgramCloseSettings settings = ProgramSettings();
  g_restart_closed = false;
  if (switches.no_close_applications || !(settings.close || switches.close_applications)) return true;
  BeginProgramSearch();
  (void)ForEachEntry(AddEntryToSearch);  // the preparation has walked the same table
  if (FindProgramsHoldingFiles(g_current.install_folder) == 0) {
    ForgetFoundPrograms();
    return true;
  }
  ProgramsChoice choice = Choose();
  if (choice != ProgramsChoice::kClose) {
    LogLine(choice == ProgramsChoice::kCancel ? "programs: the user cancelled"
                                              : "programs: left running");
    ForgetFoundPrograms();
    if (choice == ProgramsChoice::kCancel) StopInstall();
    return choice != ProgramsChoice::kCancel;
  }
  LogLine("programs: closing them");
  SetProgressFileName(MessageText(msg::kClosingPrograms));
  g_closing = true;
  CloseFoundPrograms(settings.timeout_ms, switches.force_close_applications);
  g_closing = false;
  g_restart_closed = settings.restart;
  // Cancel pressed while they closed has finished the installation already.
  if (g_install.cancelled) RestartClosedPrograms();
  return !g_install.cancelled;
}

void RestartClosedPrograms() {
  if (g_closing) return;
  if (g_restart_closed) RestartFoundPrograms();
  g_restart_closed = false;
  ForgetFoundPrograms();
}

}  // namespace ferry::stub
