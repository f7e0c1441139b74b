// The installation's state and its vocabulary: install errors and entry results.
// Written by engine/ alone; the wizard and start-up read it.
#pragma once
#include <cstdint>
#include "common/exit_codes.h"
#include "common/text.h"
#include "package/file_entries.h"

namespace ferry::stub {

// Install errors. Each value is the exit code the run ends with; the message that
// reports one comes from ErrorMessage (engine/install.h), with "%s" replaced by the
// error detail; kSystemError shows the detail, ": " and the system's text instead.
enum class InstallError : int16_t {
  kDeclined = kExitNothingInstalled,  // the user declined to create the install folder
  kNone = kExitDone,
  kInvalidFolder = kExitInvalidFolder,
  kFileInUse = kExitFileInUse,
  kDiskSpace = kExitDiskSpace,
  kOutOfMemory = kExitOutOfMemory,
  kGaveUp = kExitGaveUp,              // the user gave up at a disk prompt
  kCannotOpen = kExitCannotOpen,
  kCannotCreate = kExitCannotCreate,
  kCorrupt = kExitCorrupt,            // a volume is missing or unreadable
  kWriteFailed = kExitWriteFailed,
  kDiskFull = kExitDiskFull,          // a short write
  kDataError = kExitDataError,        // size or checksum differs and the user said No
  kInvalidData = kExitInvalidData,    // the stored data does not decode
  kRequiredFile = kExitRequiredFile,
  kSystemError = kExitSystemError,    // a source copy failed; detail + the system's text
  kNeedsAdministrator = kExitNeedsAdministrator,  // a folder or file was denied: detail
};

inline ExitCode ExitCodeOf(InstallError error) { return ExitCode(error); }

// The answer about programs that hold files the installation replaces.
enum class ProgramsChoice : uint8_t { kClose, kKeepRunning, kCancel };

// Written by the install loop (engine/), and by StopInstall from a window message; the
// wizard sets the two hooks at the end.
struct InstallState {
  // Loop position: the index is -1 after preparation and grows before each entry.
  int entry_index = 0;
  uint32_t entry_offset = 0;   // the next entry, in bytes from the FileTable's start
  uint32_t entry_count = 0;
  bool in_progress = false;
  bool cancelled = false;      // StopInstall ran: the page result became Exit
  bool finished = false;       // FinishInstallation ran for this preparation

  InstallError error_code = InstallError::kNone;
  uint32_t system_error = 0;   // with kSystemError
  char error_detail[kPath] = {};

  // The destination of the entry being written; empty when it does not resolve.
  char destination[kDestinationPath] = {};
  char temporary_name[kPath] = {};    // empty when no temporary file exists
  char uninstaller_path[kPath] = {};  // set while the uninstaller entry is handled

  bool downloads_pending = false;
  bool cancel_disabled = false;  // an entry with kCancelDisabledAfter was installed
  int screen_saver_position = 0;  // 1-based table position of the screen saver written; 0 none

  // What RunFolderChecks has passed since the Directory page last opened (it clears
  // both): the required file, and every check.
  bool required_file_tested = false;
  bool folder_checks_passed = false;
  bool read_only_files = false;  // CheckDiskSpace met a read-only destination

  // What this run did with each entry, by table position: entry_count results from the
  // preparation on (null before it, and when the FileTable has no entry).
  InstallResult* results = nullptr;

  int step_start_percent = 0;
  int step_end_percent = 0;

  // The download phase walks the FileTable a second time: the next entry to look at,
  // and the stored bytes of the parts queued in this preparation and fetched so far.
  uint32_t download_index = 0;
  uint32_t download_offset = 0;
  uint64_t queued_bytes = 0;
  uint64_t fetched_bytes = 0;
  // Set by the Installing page: puts its texts back when the downloads are done.
  void (*downloads_done)() = nullptr;
  // Set by the wizard when its windows exist: true once the user has left it, which
  // stops a download between two chunks. Null: nobody can leave (silent runs).
  bool (*user_left)() = nullptr;
  // Set by the Installing page: asks what to do with the programs that hold files
  // (FoundProgram). Null: the silent answer (close them).
  ProgramsChoice (*ask_about_programs)() = nullptr;
};

extern InstallState g_install;

// The result of the entry at table position `index`, or of the entry the install loop is
// at (entry_index). Setting one outside the table does nothing; reading one gives
// kNotWritten.
void SetEntryResult(int index, InstallResult result);
void SetEntryResult(InstallResult result);
InstallResult EntryResult(int index);
InstallResult EntryResult();

}  // namespace ferry::stub
