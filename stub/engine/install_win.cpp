// The install loop: the preparation pass, one FileTable entry per InstallStep, and the
// silent run that drives both under a plain message pump.
#include <windows.h>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/memory.h"
#include "common/run_log.h"
#include "engine/downloads.h"
#include "engine/file_writer.h"
#include "engine/install.h"
#include "engine/install_progress.h"
#include "engine/install_state.h"
#include "engine/previous_version.h"
#include "format/byte_reader.h"
#include "format/setup_header.h"
#include "format/uninstall_log.h"
#include "format/variant_table.h"
#include "package/file_entries.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/folders.h"
#include "streams/decode.h"
#include "streams/reading_state.h"
#include "streams/volumes.h"
#include "system/finish.h"
#include "system/fonts.h"
#include "common/self_registration_win.h"
#include "system/lists.h"
#include "system/programs.h"
#include "system/registration.h"
#include "system/shortcuts.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

bool Fail(InstallError code, const char* detail) {
  SetInstallError(code, detail);
  return false;
}

// The Directory page's checks, unless it passed them; nobody is asked about space.
bool PassFolderChecks() {
  InstallError checks = RunFolderChecks(FolderCheckHooks{});
  g_install.error_code = checks;  // kFileInUse keeps the detail that names the file
  return checks == InstallError::kNone;
}

// Marks an entry that is not written in this run as skipped, and queues the parts of
// the others.
void DecideEntry(const ft::FileEntry* entry, uint32_t index) {
  if ((entry->flags & (ft::kExternal | ft::kFolderEntry)) || (entry->kind & ft::kKindUninstaller)) {
    return;
  }
  if (!EntryRunsOnSystem(entry->flags, g_startup.os_class)) {
    SetEntryResult(int(index), InstallResult::kSkipped);
    return LogLine("skipped, not for this Windows", entry->items[0]);
  }
  char destination[kDestinationPath];
  DestinationStatus resolved = ResolveDestination(*entry, destination);
  SetEntryResult(int(index), InstallResult::kSkipped);
  if (resolved != DestinationStatus::kOk) return LogLine("skipped, no destination", entry->items[0]);
  // An update keeps the installed file as the product's: the new log lists it.
  InstallResult left_out = IsUpdating() ? InstallResult::kKept : InstallResult::kSkipped;
  if ((entry->flags & ft::kOnlyIfMissing) && OpensForReading(destination)) {
    SetEntryResult(int(index), left_out);
    return LogLine("skipped, exists", destination);
  }
  if ((entry->flags & (ft::kCheckVersion | ft::kCheckLanguage)) &&
      !CheckVersion(*entry, destination)) {
    SetEntryResult(int(index), left_out);
    return LogLine("skipped, the installed version stays", destination);
  }
  SetEntryResult(int(index), InstallResult::kNotWritten);
  ft::FileEntry parts[2];
  for (int i = EntryParts(*entry, parts); i-- > 0;) {
    g_install.downloads_pending = true;
    g_install.queued_bytes += parts[i].stored_size;
  }
}

// The uninstaller entry: remembers its path; with AppendUninstallLog an uninstaller
// whose log is complete stays in place (true: skip the entry) and receives the new log,
// any other one is written fresh without a log.
bool KeepExistingUninstaller() {
  CopyText(g_install.uninstaller_path, kPath, g_install.destination);
  // An update replaces the previous log: its uninstaller is written new.
  if (!VariantFlag(format::variant_table::kAppendUninstallLog) || IsUpdating()) return false;
  UniqueFile file(OpenFileForMode(g_install.destination, FileMode::kRead));
  bool complete = false;
  uint8_t last[format::kRecordHeaderSize];
  if (file && FileSizeOf(file.get()) >= sizeof last) {
    SeekFromEnd(file.get(), -int32_t(sizeof last));
    complete = ReadFromFile(file.get(), last, sizeof last) == FileStatus::kOk &&
               format::uninstall_log::IsCompleteLogEnd(last);
  }
  if (!complete) g_install.uninstaller_path[0] = 0;
  if (complete) LogLine("uninstaller kept: it receives the new log", g_install.destination);
  return complete;
}

// A shared DLL outside the install folder takes a SharedDLLs reference; one whose count
// cannot be raised loses its shared flag, so that the uninstall log never lowers a count
// that was never raised.
void CountSharedFile(const ft::FileEntry& entry, const char* destination) {
  if (entry.destination == ft::kDestInstallFolder || !(entry.flags & ft::kSharedDll) ||
      IncrementSharedDllCount(destination)) {
    return;
  }
  ft::FileEntry uncounted = entry;
  SetEntryFlags(&uncounted, entry.flags & ~ft::kSharedDll);
}

// An installed file an update keeps (InstallResult::kKept) is recorded as written: the
// new log lists it and it takes its reference as a written shared file does (the
// previous version's reference is released when its leftovers are removed).
void KeepInstalledFile(const ft::FileEntry& entry) {
  char destination[kDestinationPath];
  if (ResolveDestination(entry, destination) != DestinationStatus::kOk) return;
  SetEntryResult(InstallResult::kUpdated);
  CountSharedFile(entry, destination);
}

// Writes one entry and runs its follow-up actions.
// Returns: false when the loop must stop.
bool WriteEntry(const ft::FileEntry& entry, uint16_t kind) {
  const char* destination = g_install.destination;
  g_install.error_code = InstallError::kNone;
  if (MessageText(msg::kProgressFileName)[0]) SetProgressFileName(destination);
  if ((entry.flags & ft::kSelfRegister) && RegistrationKindOf(destination) == RegistrationKind::kDll &&
      OpensForReading(destination)) {
    CallSelfRegistration(destination, false);
  }
  if (CreateFolderPath(destination) != FolderStatus::kOk && GetLastError() == ERROR_ACCESS_DENIED) {
    SetInstallError(InstallError::kNeedsAdministrator, destination);
    return false;
  }
  if (!WriteEntryFile(entry, g_install.step_start_percent, g_install.step_end_percent)) return false;
  g_install.temporary_name[0] = 0;
  if (kind & ft::kKindUninstaller) SetEntryResult(InstallResult::kNotWritten);
  CountSharedFile(entry, destination);
  if (entry.destination == ft::kDestFonts) InstallFont(destination);
  if (entry.flags & ft::kScreenSaver) g_install.screen_saver_position = g_install.entry_index + 1;
  if (entry.flags & ft::kCancelDisabledAfter) g_install.cancel_disabled = true;
  return true;
}

// The end of a call that wrote nothing: the solid block's decoder is freed, a temporary
// file left by a failure goes, and the internet session closes (the parts stay until
// the program ends).
bool EndOfLoop() {
  CloseBlock();
  CloseInternetHandle();
  CloseTemporaryFile();
  if (g_install.temporary_name[0]) {
    DeleteFileA(g_install.temporary_name);
    g_install.temporary_name[0] = 0;
  }
  return false;
}

// The run log's line of an entry the step has handled.
void LogEntryResult(const ft::FileEntry& entry, uint16_t kind) {
  const char* what;
  if (entry.flags & ft::kExternal) return;  // the preparation said why
  if (entry.flags & ft::kFolderEntry) {
    what = "folder made";
  } else if (kind & ft::kKindUninstaller) {
    what = "uninstaller written";
  } else {
    InstallResult result = EntryResult();
    what = result == InstallResult::kInstalled ? "installed"
           : result == InstallResult::kUpdated ? "updated"
           : result == InstallResult::kAtRestart ? "replaced at the restart" : "not written";
  }
  LogLine(what, g_install.destination);
}

enum class EntryOutcome { kTookStep, kSkipped, kStopsLoop };

// Handles the entry at the cursor.
EntryOutcome HandleEntry() {
  ft::FileEntry entry;
  if (!EntryAt(g_install.entry_offset, &entry)) {
    SetInstallError(InstallError::kInvalidData, nullptr);
    return EntryOutcome::kStopsLoop;
  }
  g_install.entry_offset += entry.size;
  uint16_t kind = entry.kind;
  // An entry the preparation left out goes on as a file taken from the source folder:
  // nothing is written, and the run log has said why.
  InstallResult decided = EntryResult();
  SetEntryResult(InstallResult::kNotWritten);
  if (decided == InstallResult::kKept) KeepInstalledFile(entry);
  if (decided == InstallResult::kSkipped || decided == InstallResult::kKept) {
    entry.flags |= ft::kExternal;
  }
  if (ResolveDestination(entry, g_install.destination) != DestinationStatus::kOk) {
    return EntryOutcome::kSkipped;
  }
  if ((kind & ft::kKindUninstaller) && KeepExistingUninstaller()) return EntryOutcome::kSkipped;
  if ((entry.flags & ft::kOnlyIfMissing) && OpensForReading(g_install.destination)) {
    return EntryOutcome::kSkipped;
  }
  g_install.step_end_percent = StepPercent(uint32_t(g_install.entry_index) + 1, g_install.entry_count);
  if (entry.flags & ft::kExternal) {
    // nothing is written: the file is taken to be in the source folder
  } else if (entry.flags & ft::kFolderEntry) {
    CreateFolderPath(g_install.destination);
  } else if (!WriteEntry(entry, kind)) {
    return EntryOutcome::kStopsLoop;
  }
  LogEntryResult(entry, kind);
  CreateDesktopShortcut(entry);
  SetProgressPercent(g_install.step_end_percent);
  return EntryOutcome::kTookStep;
}

enum class DownloadOutcome { kTookStep, kDone, kFailed };

// The download phase: fetches the parts of the next entry that reads any, each with the
// progress of its share of all the queued bytes.
DownloadOutcome DownloadStep() {
  ft::FileEntry entry, parts[2];
  int count;
  bool skipped;
  do {
    if (g_install.download_index >= g_install.entry_count) return DownloadOutcome::kDone;
    if (!EntryAt(g_install.download_offset, &entry)) {
      SetInstallError(InstallError::kInvalidData, nullptr);
      return DownloadOutcome::kFailed;
    }
    InstallResult decided = EntryResult(int(g_install.download_index++));
    skipped = decided == InstallResult::kSkipped || decided == InstallResult::kKept;
    g_install.download_offset += entry.size;
  } while (skipped || (count = EntryParts(entry, parts)) == 0);
  if (MessageText(msg::kProgressFileName)[0]) SetProgressFileName(entry.items[0]);
  for (int i = 0; i < count; ++i) {
    int start = TransferPercent(0, 100, g_install.fetched_bytes, g_install.queued_bytes);
    g_install.fetched_bytes += parts[i].stored_size;
    int end = TransferPercent(0, 100, g_install.fetched_bytes, g_install.queued_bytes);
    UniqueFile part(static_cast<HANDLE>(FetchPart(parts[i], start, end)));
    if (!part) return DownloadOutcome::kFailed;
  }
  return DownloadOutcome::kTookStep;
}

// Leaves the download phase: the Installing page shows its installing texts again.
void EndDownloads() {
  g_install.downloads_pending = false;
  SetInstallError(InstallError::kNone, nullptr);
  if (g_install.downloads_done) g_install.downloads_done();
  SetProgressPercent(0);
}

void DrainMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// The disk prompt of relaunch mode: MessageId 7.28 with the disk's number, then 7.13
// when the user cancels it. Returns: true to look for the volume again; false when the
// user gave up (the installation is then stopped with error 15).
bool AskForDisk(int number) {
  char text[1024];
  FormatMessageNumber(text, sizeof text, MessageText(msg::kInsertDisk), number);
  if (ShowMessage(text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) return true;
  if (!Confirm(msg::kGiveUpDisk)) return true;
  SetInstallError(InstallError::kGaveUp, nullptr);
  StopInstall();
  return false;
}

}  // namespace

bool PrepareInstall() {
  g_install.entry_index = -1;
  g_install.entry_offset = kFirstEntryOffset;
  g_install.cancelled = false;
  g_install.finished = false;
  g_install.uninstaller_path[0] = 0;
  g_install.screen_saver_position = 0;
  SetInstallError(InstallError::kNone, nullptr);
  PrepareUpdate();
  g_reading.volume_number = 0;
  const Record* table = CurrentFileTable();
  Free(&g_install.results);  // sized for the table of an earlier preparation
  g_install.entry_count = 0;
  if (table) {
    if (!ft::TableInside(table->bytes, table->size)) {
      return Fail(InstallError::kInvalidData, nullptr);
    }
    g_install.entry_count = format::LoadU32(table->bytes);
  }
  if (!PassFolderChecks()) return false;
  if (SetupFlag(format::setup_header::kUninstallOtherVariants)) RunOtherUninstallers();
  g_install.downloads_pending = false;
  g_install.queued_bytes = g_install.fetched_bytes = 0;
  g_install.download_index = 0;
  g_install.download_offset = kFirstEntryOffset;
  size_t results_size = g_install.entry_count * sizeof(InstallResult);
  if (results_size && !AllocateZeroed(results_size, &g_install.results)) {
    return Fail(InstallError::kOutOfMemory, nullptr);
  }
  if (!ForEachEntry(DecideEntry)) return Fail(InstallError::kInvalidData, nullptr);
  // In relaunch mode the installer runs from a temporary copy: the user can change disks.
  // Unattended, nobody can: a missing volume fails at once (a disk prompt answered with
  // its default button would look again for ever).
  bool disks_change = g_startup.switches.delete_self && !g_automation.silent;
  g_reading.ask_for_disk = disks_change ? AskForDisk : nullptr;
  const char* source = g_startup.switches.source_path;
  if (!OpenPayloadSource(source, g_package.payload_start, g_package.payload_size)) {
    return Fail(InstallError::kCannotOpen, source);
  }
  KeepPreviousLog();
  g_install.in_progress = true;
  return true;
}

bool InstallStep() {
  g_install.temporary_name[0] = 0;
  if (g_install.downloads_pending) {
    DownloadOutcome outcome = DownloadStep();
    if (outcome == DownloadOutcome::kTookStep) return true;
    if (outcome == DownloadOutcome::kFailed) return EndOfLoop();
    EndDownloads();  // and on with the first entry in the same call
  }
  // Before the first entry: the programs that hold files to replace.
  if (g_install.entry_index < 0 && !SettleProgramsHoldingFiles()) return EndOfLoop();
  g_install.step_start_percent =
      StepPercent(uint32_t(g_install.entry_index + 1), g_install.entry_count);
  for (++g_install.entry_index; uint32_t(g_install.entry_index) < g_install.entry_count;
       ++g_install.entry_index) {
    EntryOutcome outcome = HandleEntry();
    if (outcome == EntryOutcome::kTookStep) return true;
    if (outcome == EntryOutcome::kStopsLoop) return EndOfLoop();
  }
  return EndOfLoop();
}

namespace {

// The action list of FinishInstallation, once per preparation.
void RunFinishingActions() {
  if (g_install.error_code != InstallError::kNone) return FinishUpdate(false, nullptr);
  // A cancelled installation records the files it already installed, so that the
  // uninstaller can remove them, but makes no shortcuts and no further system changes.
  bool complete = !g_install.cancelled;
  if (g_install.uninstaller_path[0]) {
    AppendUninstallLog(g_install.uninstaller_path, complete, g_install.results);
  } else if (complete) {
    CreateGroupShortcuts(nullptr);
  }
  if (!complete) return FinishUpdate(false, nullptr);
  if (!g_package.preview_mode) ApplySystemChanges(g_install.results);
  FinishUpdate(!g_package.preview_mode, g_install.uninstaller_path);
  RunProgramEntries(kEventAfterInstall, kAllEntries, false);
}

}  // namespace

void FinishInstallation() {
  CloseBlock();
  ClosePayloadSource();
  g_install.in_progress = false;
  // Cancel ends the installation from a window message, perhaps in the middle of a step
  // whose end then finishes it too: the action list runs once.
  if (g_install.finished) return;
  g_install.finished = true;
  RunFinishingActions();
  // The very last: the programs closed before the first file start again.
  RestartClosedPrograms();
}

void RunSilentInstall() {
  if (!PrepareInstall()) return;
  while (InstallStep()) DrainMessages();
  FinishInstallation();
}

void StopInstall() {
  ClosePayloadSource();
  CloseInternetHandle();
  g_install.cancelled = true;
  g_install.in_progress = false;
}

}  // namespace ferry::stub
