// The install loop: the preparation that decides which FileTable entries are written in
// this run, one entry per InstallStep so that window messages are handled between files,
// the silent run, and the install error code that every later stage reports. Its state
// is g_install (common/state.h); the declarations here are portable, the loop itself
// talks to Windows (install_win.cpp, install_checks_win.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/state.h"
#include "engine/install_state.h"
#include "package/variants.h"

// windows.h still maps the 16-bit GetFreeSpace onto a macro; this name is ours.
#ifdef GetFreeSpace
#undef GetFreeSpace
#endif

namespace ferry::stub {

// Records an install error with its detail text (cut to 259 characters; null clears
// it). Returns: `code`.
InstallError SetInstallError(InstallError code, const char* detail);

// Copies `text` into the error detail. Returns: its length + 1.
size_t SetErrorDetail(const char* text);

// The message that reports `error` (the End page's reason, the run log, the Directory
// page's boxes), its "%s" standing for the error detail.
// Returns: msg::kNone for kNone, for kDeclined (the user's own answer needs no reason)
// and for kSystemError (reported with the system's own text instead).
MessageId ErrorMessage(InstallError error);

// Progress of a loop over `count` entries, in whole per cent: entry i (0-based) runs
// from StepPercent(i, count) to StepPercent(i + 1, count). Integer division.
// Returns: the per cent, 0 when the table is empty.
int StepPercent(uint32_t done, uint32_t count);

// Returns: true when the entry's system mask shares a bit with the running system's
// OsClass.
bool EntryRunsOnSystem(uint32_t entry_flags, uint32_t os_class);

// --- Windows halves -------------------------------------------------------------

// Returns: true when the loop may start; false when it must not (the install error code
// tells why).
[[nodiscard]] bool PrepareInstall();

// Handles one more download or entry.
// Returns: true when the caller should call again; false when the loop is finished
// (error code 0) or stopped (the error code tells why).
[[nodiscard]] bool InstallStep();

// The action list that finishes an installation: the uninstall log appended to the
// uninstaller, the "Uninstall" entry, the system changes (system/finish.h) and the
// event 1 programs. Runs once per preparation, after the install loop ended or stopped;
// an install error skips every system change, and a cancelled installation only records
// what it installed. The wizard's page driver moves on to the End page after it. Later
// calls only close the payload source.
void FinishInstallation();

// Silent mode: preparation, every step with the message queue drained between them,
// then FinishInstallation.
void RunSilentInstall();

// Cancels the installation (the page result became Exit: Cancel on the Installing
// page, or giving up at a disk prompt): closes the payload source and the download
// connection, marks the installation cancelled (a decoding in progress then stops
// without an error) and clears the in-progress flag so that no further install steps
// are called.
void StopInstall();

// What the Product record says about programs that hold files; its defaults for a
// Package without one.
struct ProgramCloseSettings {
  bool close = true;             // look for them and close them (unless a switch says no)
  uint32_t timeout_ms = 10000;   // how long they may take to close
  bool restart = true;           // start those closed again at the end
};
ProgramCloseSettings ProgramSettings();

// Before the first file is written: finds the programs that hold files this run
// replaces, asks about them (the wizard's hook) or takes the switches' answer, and
// closes them; a program that does not close leaves its files to the restart.
// Returns: false when the user cancelled (the installation is then stopped).
[[nodiscard]] bool SettleProgramsHoldingFiles();

// The last act of an installation: starts the programs SettleProgramsHoldingFiles
// closed again (unless the Product record says not to). Later calls do nothing.
void RestartClosedPrograms();

// Runs the uninstallers of the other Variants' earlier installations ("/X", waited for)
// and deletes each uninstaller file afterwards.
void RunOtherUninstallers();

// How the folder checks meet whoever runs them: the Directory page asks whether to go
// on without enough space and shows that the space is being estimated; the preparation
// (the defaults) asks nothing, shows nothing, and too little space fails.
struct FolderCheckHooks {
  bool ask_about_space = false;  // question 7.11 when the space is short; Yes goes on
  void (*estimating_space)(bool running) = nullptr;  // called before and after the estimate
};

// The checks before anything is written, in this order (install_checks_win.cpp): the
// install folder is valid (made a full path ending with its backslash, and created
// after asking unless silent); the SetupHeader's required file is present (a test that
// passed is not repeated); the disk has room for the new files; no file that must not
// be in use is in use. Once all passed, later calls pass at once: the preparation
// relies on the Directory page's pass. ForgetFolderChecks makes them run again.
// Returns: kNone; or the first failure: kInvalidFolder, kDeclined (the user declined
// to create the folder), kRequiredFile, kDiskSpace, or kFileInUse with the error detail
// naming the file. The install error code is left as it was.
[[nodiscard]] InstallError RunFolderChecks(const FolderCheckHooks& hooks);

// The Directory page opens: its Next runs every check again.
void ForgetFolderChecks();

// Free space in KB available to the caller; *cluster_kb (when given) receives the
// cluster size in KB rounded up to a power of two (1 when the system gives none).
// Returns: the KB, -1 when the system gives no figure.
int64_t GetFreeSpace(const char* path, uint32_t* cluster_kb);

}  // namespace ferry::stub
