// Every process-wide state of the installer, in one place. Each struct has exactly one
// instance (common/state.cpp). The comment on a field says which module writes it and
// what it holds when; any module may read it. Portable: windows are held as void*, and
// so is the payload source, which streams/ closes through an owner; any other handle
// the process keeps open is owned in the _win.cpp file of the module that opens it
// (common/handles_win.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/exit_codes.h"
#include "common/text.h"
#include "format/file_table.h"
#include "format/variant_table.h"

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
  bool restart_code_given = false;
  int32_t variant = 0;            // --variant=N, 1-based; 0: the Package's choice
  int32_t restart_exit_code = 0;  // --restart-exit-code=N (else -2)
  int32_t cancel_exit_code = 0;   // --cancel-exit-code=N: the user left before the end
  char folder[kPath] = {};        // --dir=PATH; empty: the Variant's default
  char log[kPath] = {};           // --log=FILE; empty: none (a silent run has its own)
};

extern AutomationSwitches g_automation;

// Written once by start-up initialisation (startup/startup_win.cpp, main_win.cpp).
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

// ---- Payload reading (streams/) ---------------------------------------------------

// A payload offset counts from the first payload byte of the source file on through
// the volume files setup.D01, setup.D02, ... beside it, as if they were one stream.
// Written by streams/volumes_win.cpp and decode_win.cpp only.
struct ReadingState {
  void* payload_source = nullptr;     // HANDLE payload bytes are read from; null: none
  // The file payload_source reads: the source file from OpenPayloadSource on, then each
  // volume in turn as reading moves on to it.
  char volume_path[kPath] = {};
  uint32_t payload_start = 0;         // file position of payload offset 0 in the source
  uint32_t payload_size = 0;          // payload bytes inside the source file
  uint32_t earlier_volume_bytes = 0;  // payload bytes of the volumes before the current
  uint32_t bytes_left_in_volume = 0;  // payload bytes from the file position to the end
  uint32_t current_volume_size = 0;   // payload bytes of the current volume
  int volume_number = 0;              // 0 while reading the source file, then k
  bool volume_missing = false;        // the next volume could not be opened
  int32_t pump_countdown = 0;         // see PumpCountdownExpired
  // Set by the engine in relaunch mode: asks for the disk of volume `number`; true to
  // look again, false when the user gave up. Null: a missing volume fails at once.
  bool (*ask_for_disk)(int number) = nullptr;
};

extern ReadingState g_reading;

// ---- The Package (package/) -------------------------------------------------------

// One record's decoded bytes. Freeing sets bytes to null, so freeing twice is harmless.
struct Record {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  bool present() const { return bytes != nullptr; }
};

struct VariantSlot {
  Record variant_table;
  Record file_table;
  Record ini_list;
  Record reg_values;
  Record file_patches;
  Record uninstall_extras;
  // 260 bytes, allocated when the slot opens; the Variant's folder while another
  // Variant is current (paths/ computes the default, SelectVariant saves and restores).
  char* install_folder = nullptr;
};

// Written by the loader (package/loader.cpp) from load to FreePackage.
struct LoadedPackage {
  Record setup_header;
  Record side_bitmaps;
  Record background_bitmap;
  Record title_text;
  Record background_style;
  Record uninstaller_image;
  Record part_digests;              // SHA-256 of each downloaded part; may be absent
  VariantSlot slots[format::variant_table::kMaxVariants];
  int variant_count = 0;
  bool loaded = false;
  bool preview_mode = false;        // a PagePreview record: one page, nothing installed
  uint16_t start_page = 0;          // the PagePreview's page kind (preview mode only)
  bool silent_mode = false;         // the SetupHeader's Silent bit, unless /V
  char package_path[kPath] = {};    // the file the Package was loaded from
  uint32_t end_header_position = 0;  // file position right after the EndRecord header
  uint32_t payload_start = 0;       // file position of the first payload byte
  uint32_t payload_size = 0;        // as the EndRecord announces it
  uint8_t* search_buffer = nullptr;  // kept for a second Locate (the relaunch)
  uint32_t first_record = 0;        // file position of the first record, after Locate
};

extern LoadedPackage g_package;

// The current Variant (package/variants.cpp, SelectVariant). Its install folder is
// written by paths/ (the default), the engine's folder check (ValidateInstallFolder,
// which alone adds the trailing backslash) and, later, the Directory page.
struct CurrentVariant {
  int index = 0;                      // meaningful once variant_table is set
  const Record* variant_table = nullptr;
  const uint8_t* file_entries = nullptr;  // first entry of the current FileTable
  uint32_t file_entry_count = 0;
  uint32_t file_table_size = 0;       // bytes from file_entries to the record's end
  char install_folder[kPath] = {};
};

extern CurrentVariant g_current;

// Owners of message boxes: the frame dialog when it exists, else the background
// window (HWNDs, set and cleared by the wizard windows' owner); none before both.
struct MessageOwners {
  void* frame_dialog = nullptr;
  void* background_window = nullptr;
};

extern MessageOwners g_message_owners;

// ---- The wizard (wizard/) ---------------------------------------------------------

// How a page ended; kNone while it is shown. Not the buttons' control ids: the button
// bar turns a button's command into its result.
enum class PageResult {
  kNone,
  kNext,
  kExit,  // also when the wizard has finished
  kBack,
};

// The wizard's windows and the page driver's state. The background window and the frame
// are g_message_owners. Written by the wizard's windows (wizard/) and its page driver;
// the background window's and frame's close commands and FinishInstallation write the
// page result.
struct WizardState {
  void* banner_pane = nullptr;       // HWND (dialog 132 in the frame), hidden until used
  void* side_pane = nullptr;         // HWND (dialog 132 in the frame), hidden until used
  void* button_bar = nullptr;        // HWND (dialog 112 in the frame)
  void* page_window = nullptr;       // HWND of the current page, set by its page set-up
  void* page_proc_window = nullptr;  // HWND recorded by the common page procedure
  int centre_x = 0;                  // the screen centre, once the background exists
  int centre_y = 0;
  int dpi = 96;                      // the screen's; layouts are given for 96
  int position = 0;                  // index into the current Variant's PageSequence
  int current_page_kind = -1;        // -1 once the sequence has ended
  PageResult page_result = PageResult::kNone;
  uint32_t button_mask = 0;          // bit 0 Back, 1 Next, 2 Exit; 0x100 Exit never asks
  bool aborted = false;              // the user left before the installation completed
  // The Installing page and its progress bar (control 1009) while the page exists;
  // written by the page, read by the progress display the install loop calls.
  void* progress_page = nullptr;
  void* progress_bar = nullptr;
  uint32_t last_percent = 0;
};

extern WizardState g_wizard;

// The markup renderer's link table (wizard/markup.cpp): the link targets of the
// RichEdit controls whose texts had links, so that a click can open its target. Each
// list is a heap block in the format wizard/markup.h describes, owned by its slot. The
// table is emptied when a page is set up and when the program ends.
inline constexpr int kLinkTableSlots = 50;
struct LinkTableSlot {
  const void* control = nullptr;  // HWND; null when the slot is free
  uint8_t* links = nullptr;
};
struct LinkTable {
  LinkTableSlot slots[kLinkTableSlots];
};

extern LinkTable g_link_table;

// ---- The installation (engine/) ---------------------------------------------------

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
};

inline ExitCode ExitCodeOf(InstallError error) { return ExitCode(error); }

// Install result of an entry, held in its kind field at run time.
enum class InstallResult : uint16_t {
  kNotWritten = 0,
  kUpdated = 23,      // written over an existing file, or found identical
  kInstalled = 25,    // written as a new file
  kAtRestart = 500,   // replacement scheduled for the next restart
};

// A full destination: a 259-character folder, its backslash and a 259-character name.
inline constexpr size_t kDestinationPath = 2 * kPath;

// Written by the install loop (engine/), and by StopInstall from a window message.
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
  bool restart_needed = false;   // only ever goes from off to on
  int screen_saver_position = 0;  // 1-based table position of the screen saver written; 0 none

  // What RunFolderChecks has passed since the Directory page last opened (it clears
  // both): the required file, and every check.
  bool required_file_tested = false;
  bool folder_checks_passed = false;
  bool read_only_files = false;  // CheckDiskSpace met a read-only destination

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
};

extern InstallState g_install;

// ntdll's calls for renaming an open file (common/rename_win.cpp), looked up once.
struct OpenFileRename {
  bool looked_up = false;
  bool available = false;  // Windows NT: all three were found
  void* calls[3] = {};
};

extern OpenFileRename g_open_file_rename;

// Downloaded parts (engine/downloads_win.cpp). The part folder is made on the first
// fetch and removed with its parts when the program ends.
struct DownloadState {
  char part_folder[kPath] = {};  // empty until a part is fetched; no trailing backslash
};

extern DownloadState g_downloads;

// ---- System changes (system/) -----------------------------------------------------

// The RunOnce sequence number: numbers the "ZuLaunch" values of the post-restart launch
// and of DLLs registered after the restart (system/run_once.cpp). Only grows; 0 to 100.
extern int g_run_once_counter;

}  // namespace ferry::stub
