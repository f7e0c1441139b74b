// The install loop: the preparation that decides which FileTable entries are written in
// this run, one entry per InstallStep so that window messages are handled between files,
// the silent run, and the install error code that every later Part reports. Process-wide
// state lives in g_install; the declarations here are portable, the loop itself talks to
// Windows (install_win.cpp, install_checks_win.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/file_table.h"
#include "package/package.h"

// windows.h still maps the 16-bit GetFreeSpace onto a macro; this name is ours.
#ifdef GetFreeSpace
#undef GetFreeSpace
#endif

namespace ferry::stub {

// Install error codes: 0 none; N is reported as MessageId 7.N with "%s" replaced by the
// error detail; 1000 shows the detail, ": " and the system's text for the system error.
enum InstallError : int {
  kInstallDeclined = -1,        // the user declined to create the install folder
  kInstallOk = 0,
  kInstallInvalidFolder = 5,
  kInstallFileInUse = 10,
  kInstallDiskSpace = 11,
  kInstallOutOfMemory = 12,
  kInstallGaveUp = 15,          // the user gave up at a disk prompt
  kInstallCannotOpen = 16,
  kInstallCannotCreate = 17,
  kInstallCorrupt = 18,         // a volume is missing or unreadable
  kInstallWriteFailed = 19,
  kInstallDiskFull = 20,        // a short write
  kInstallDataError = 21,       // size or checksum differs and the user said No
  kInstallInvalidData = 31,     // the stored data does not decode
  kInstallRequiredFile = 35,
  kInstallSystemError = 1000,   // a source copy failed; detail + the system's text
};

// Install result of an entry, held in its kind field at run time.
enum InstallResult : uint16_t {
  kResultNotWritten = 0,
  kResultUpdated = 23,      // written over an existing file, or found identical
  kResultInstalled = 25,    // written as a new file
  kResultAtRestart = 500,   // replacement scheduled for the next restart
};

struct InstallState {
  // Loop position: the index is -1 after preparation and grows before each entry.
  int entry_index = -1;
  uint32_t entry_offset = 0;   // the next entry, in bytes from the FileTable's start
  uint32_t entry_count = 0;
  bool in_progress = false;
  bool cancelled = false;      // StopInstall ran: the page result became Exit

  int error_code = kInstallOk;
  uint32_t system_error = 0;   // with kInstallSystemError
  char error_detail[kPath] = {};

  char temporary_name[kPath] = {};    // empty when no temporary file exists
  char uninstaller_path[kPath] = {};  // set while the uninstaller entry is handled

  bool downloads_pending = false;
  bool cancel_disabled = false;  // an entry with kCancelDisabledAfter was installed
  bool restart_needed = false;   // only ever goes from off to on
  int screen_saver_entry = -1;   // index of the entry with kScreenSaver, once written

  // Checks that the Directory page (or the preparation) already ran in this pass.
  bool required_file_tested = false;
  bool folder_validated = false;
  bool read_only_files = false;  // CheckDiskSpace met a read-only destination

  int step_start_percent = 0;
  int step_end_percent = 0;
};

extern InstallState g_install;

// Records an install error with its detail text (cut to 259 characters; null clears
// it). Returns `code`.
int SetInstallError(int code, const char* detail);

// Copies `text` into the error detail; returns its length + 1.
size_t SetErrorDetail(const char* text);

// Progress of a loop over `count` entries, in whole per cent: entry i (0-based) runs
// from StepPercent(i, count) to StepPercent(i + 1, count). Integer division; 0 when
// the table is empty.
int StepPercent(uint32_t done, uint32_t count);

// True when the entry's system mask shares a bit with the running system's OsClass.
bool EntryRunsOnSystem(uint32_t entry_flags, uint32_t os_class);

// Registration command chosen by a destination's name: ".reg" files are merged with
// regedit, ".tlb" files registered with regtlib, everything else through the DLL's own
// entry points. Paths of 4 characters or fewer are never ".reg" or ".tlb".
enum class RegistrationKind { kDll, kRegFile, kTypeLibrary };
RegistrationKind RegistrationKindOf(const char* path);

// Entries follow the FileTable's u32 count.
inline constexpr uint32_t kFirstEntryOffset = 4;
// Destination folder code of the Fonts folder.
inline constexpr uint32_t kDestFonts = 3;

// FileTable access for the current Variant: the entry at `offset` bytes from the
// start of the record (mutable: the install result and run-time flags are written into
// it). False when the entry does not lie inside the record.
bool EntryAt(uint32_t offset, format::file_table::FileEntry* out);
uint32_t CurrentEntryCount();  // 0 without a FileTable

// Calls visit(FileEntry*) for each entry of the current FileTable in table order. False
// when an entry does not lie inside the record (the walk stops there).
template <class Visit>
bool ForEachEntry(Visit visit) {
  uint32_t offset = kFirstEntryOffset;
  for (uint32_t i = 0, count = CurrentEntryCount(); i < count; ++i) {
    format::file_table::FileEntry entry;
    if (!EntryAt(offset, &entry)) return false;
    offset += entry.size;
    visit(&entry);
  }
  return true;
}
uint8_t* MutableEntryBytes(const format::file_table::FileEntry& entry);
void SetEntryResult(const format::file_table::FileEntry& entry, uint16_t result);
uint16_t EntryResult(const format::file_table::FileEntry& entry);
void SetEntryFlags(format::file_table::FileEntry* entry, uint32_t flags);

// --- Windows halves -------------------------------------------------------------

// 1 when the loop may start, 0 when it must not (the install error code tells why).
int PrepareInstall();

// 1 when one more download or entry was handled and the caller should call again; 0
// when the loop is finished (error code 0) or stopped (the error code tells why).
int InstallStep();

// Silent mode: preparation, every step with the message queue drained between them,
// then FinishInstallation.
void RunSilentInstall();

// Runs the uninstallers of the other Variants' earlier installations ("/X", waited for)
// and deletes each uninstaller file afterwards.
void RunOtherUninstallers();

// Checks the preparation runs when no Directory page did (see install_checks_win.cpp).
int ValidateInstallFolder();  // 0, 5 invalid, -1 declined
int CheckRequiredFile();      // 1 passes, 0 the required file is missing
int CheckDiskSpace();         // bit 0 not enough space, bit 1 a refuse-in-use file in use
// Free space in KB available to the caller, -1 when the system gives no figure, -2 when
// too large to count; *cluster_kb (when given) receives the cluster size in KB (1 when
// the system gives none).
int32_t GetFreeSpace(const char* path, uint32_t* cluster_kb);

}  // namespace ferry::stub
