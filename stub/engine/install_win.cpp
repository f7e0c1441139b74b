// The install loop: the preparation pass, one FileTable entry per InstallStep, and the
// silent run that drives both under a plain message pump.
#include <windows.h>

#include <cstring>

#include "common/file_win.h"
#include "engine/destination.h"
#include "engine/file_writer.h"
#include "engine/install.h"
#include "engine/install_progress.h"
#include "engine/paths.h"
#include "format/byte_reader.h"
#include "format/uninstall_log.h"
#include "format/variant_table.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "startup/startup.h"
#include "streams/volumes.h"
#include "system/finish.h"
#include "system/fonts.h"
#include "system/lists.h"
#include "system/shortcuts.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

constexpr uint32_t kProgressGroup = 5;
constexpr uint32_t kProgressFileNameText = 2;

bool OpensForReading(const char* path) {
  HANDLE file = OpenFileForMode(path, kOpenRead);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseFile(file);
  return true;
}

const Record* CurrentTable() {
  if (g_current.index < 0 || g_current.index >= int(format::variant_table::kMaxVariants)) {
    return nullptr;
  }
  const Record* table = &g_package.slots[g_current.index].file_table;
  return table->present() ? table : nullptr;
}

int Fail(int code, const char* detail) {
  SetInstallError(code, detail);
  return 0;
}

// The checks a Directory page would have run, unless it did in this pass.
int RunFolderChecks() {
  if (!CheckRequiredFile()) return Fail(kInstallRequiredFile, nullptr);
  g_install.required_file_tested = true;
  if (g_install.folder_validated) return 1;
  int folder = ValidateInstallFolder();
  if (folder != 0) return Fail(folder, nullptr);
  int space = CheckDiskSpace();
  if (space & 1) return Fail(kInstallDiskSpace, nullptr);
  if (space & 2) {
    g_install.error_code = kInstallFileInUse;  // the detail names the file
    return 0;
  }
  g_install.folder_validated = true;
  return 1;
}

// Marks an entry that is not written in this run with kExternal.
void DecideEntry(ft::FileEntry* entry) {
  if ((entry->flags & (ft::kExternal | ft::kFolderEntry)) || (entry->kind & ft::kKindUninstaller)) {
    return;
  }
  if (!EntryRunsOnSystem(entry->flags, g_startup.os_class)) {
    SetEntryFlags(entry, entry->flags | ft::kExternal);
    return;
  }
  ResolveDestination(*entry);
  SetEntryFlags(entry, entry->flags | ft::kExternal);
  if (!g_paths.destination[0]) return;
  if ((entry->flags & ft::kOnlyIfMissing) && OpensForReading(g_paths.destination)) return;
  if ((entry->flags & (ft::kCheckVersion | ft::kCheckLanguage)) && !CheckVersion(*entry)) return;
  SetEntryFlags(entry, entry->flags & ~ft::kExternal);
  // Parts to download are fetched by the file writer's download source.
}

// The uninstaller entry: remembers its path; with AppendUninstallLog an uninstaller
// whose log is complete stays in place (true: skip the entry) and receives the new log,
// any other one is written fresh without a log.
bool KeepExistingUninstaller() {
  std::strncpy(g_install.uninstaller_path, g_paths.destination, kPath - 1);
  g_install.uninstaller_path[kPath - 1] = 0;
  if (!(VariantU32(format::variant_table::kVariantFlags) & format::variant_table::kAppendUninstallLog)) {
    return false;
  }
  HANDLE file = OpenFileForMode(g_paths.destination, kOpenRead);
  bool complete = false;
  if (file != INVALID_HANDLE_VALUE) {
    uint8_t last[format::kRecordHeaderSize];
    if (FileSizeOf(file) >= sizeof last) {
      SeekFromEnd(file, -int32_t(sizeof last));
      complete = ReadFromFile(file, last, sizeof last) == kFileOk &&
                 format::uninstall_log::IsCompleteLogEnd(last);
    }
    CloseFile(file);
  }
  if (!complete) g_install.uninstaller_path[0] = 0;
  return complete;
}

// Writes one entry and runs its follow-up actions; false when the loop must stop.
bool WriteEntry(const ft::FileEntry& entry, uint16_t kind) {
  const char* destination = g_paths.destination;
  g_install.error_code = kInstallOk;
  if (MessageText(kProgressGroup, kProgressFileNameText)[0]) SetProgressFileName(destination);
  if ((entry.flags & ft::kSelfRegister) && RegistrationKindOf(destination) == RegistrationKind::kDll &&
      OpensForReading(destination)) {
    CallSelfRegistration(destination, false);
  }
  CreateFolderPath(destination);
  if (!WriteEntryFile(entry, g_install.step_start_percent, g_install.step_end_percent)) return false;
  g_install.temporary_name[0] = 0;
  if (kind & ft::kKindUninstaller) SetEntryResult(entry, kResultNotWritten);
  if (entry.destination != ft::kDestInstallFolder && (entry.flags & ft::kSharedDll)) {
    IncrementSharedDllCount(destination);
  }
  if (entry.destination == kDestFonts) InstallFont(destination);
  if (entry.flags & ft::kScreenSaver) g_install.screen_saver_entry = g_install.entry_index;
  if (entry.flags & ft::kCancelDisabledAfter) g_install.cancel_disabled = true;
  return true;
}

// The end of a call that wrote nothing: a temporary file left by a failure goes.
int EndOfLoop() {
  if (g_install.temporary_name[0]) {
    DeleteFileA(g_install.temporary_name);
    g_install.temporary_name[0] = 0;
  }
  return 0;
}

// Handles the entry at the cursor: 1 when it took this step, 0 when it was skipped,
// -1 when the loop must stop.
int HandleEntry() {
  ft::FileEntry entry;
  if (!EntryAt(g_install.entry_offset, &entry)) {
    SetInstallError(kInstallInvalidData, nullptr);
    return -1;
  }
  g_install.entry_offset += entry.size;
  uint16_t kind = entry.kind;
  SetEntryResult(entry, kResultNotWritten);
  ResolveDestination(entry);
  if (!g_paths.destination[0]) return 0;
  if ((kind & ft::kKindUninstaller) && KeepExistingUninstaller()) return 0;
  if ((entry.flags & ft::kOnlyIfMissing) && OpensForReading(g_paths.destination)) return 0;
  g_install.step_end_percent = StepPercent(uint32_t(g_install.entry_index) + 1, g_install.entry_count);
  if (entry.flags & ft::kExternal) {
    // nothing is written: the file is taken to be in the source folder
  } else if (entry.flags & ft::kFolderEntry) {
    CreateFolderPath(g_paths.destination);
  } else if (!WriteEntry(entry, kind)) {
    return -1;
  }
  CreateDesktopShortcut(entry);
  SetProgressPercent(g_install.step_end_percent);
  return 1;
}

void DrainMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

int PrepareInstall() {
  g_install.entry_index = -1;
  g_install.entry_offset = kFirstEntryOffset;
  g_install.cancelled = false;
  g_install.uninstaller_path[0] = 0;
  g_install.screen_saver_entry = -1;
  SetInstallError(kInstallOk, nullptr);
  g_reading.volume_number = 0;
  const Record* table = CurrentTable();
  g_install.entry_count = 0;
  if (table) {
    if (!format::file_table::TableInside(table->bytes, table->size)) {
      return Fail(kInstallInvalidData, nullptr);
    }
    g_install.entry_count = format::LoadU32(table->bytes);
  }
  if (!RunFolderChecks()) return 0;
  if (SetupFlag(format::setup_header::kUninstallOtherVariants)) RunOtherUninstallers();
  g_install.downloads_pending = false;
  if (!ForEachEntry(DecideEntry)) return Fail(kInstallInvalidData, nullptr);
  std::strncpy(g_package.package_path, g_startup.switches.source_path, kPath - 1);
  g_package.package_path[kPath - 1] = 0;
  if (!OpenPayloadSource()) return Fail(kInstallCannotOpen, g_package.package_path);
  g_install.in_progress = true;
  return 1;
}

int InstallStep() {
  g_install.downloads_pending = false;  // no parts are downloaded yet
  g_install.temporary_name[0] = 0;
  g_install.step_start_percent =
      StepPercent(uint32_t(g_install.entry_index + 1), g_install.entry_count);
  for (++g_install.entry_index; uint32_t(g_install.entry_index) < g_install.entry_count;
       ++g_install.entry_index) {
    int handled = HandleEntry();
    if (handled == 1) return 1;
    if (handled < 0) return EndOfLoop();
  }
  return EndOfLoop();
}

void RunSilentInstall() {
  if (!PrepareInstall()) return;
  while (InstallStep()) DrainMessages();
  FinishInstallation();
}

}  // namespace ferry::stub
