// The checks that precede writing, one sequence for the Directory page and the
// preparation: the install folder exists (or is made), a file the Package requires is
// present, and the disk can take the new files.
#include <windows.h>

#include <cstring>

#include "common/handles_win.h"
#include "common/system_library_win.h"
#include "common/text.h"
#include "engine/file_writer.h"
#include "engine/install.h"
#include "engine/install_space.h"
#include "engine/install_state.h"
#include "format/setup_header.h"
#include "format/variant_table.h"
#include "package/file_entries.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/folders.h"
#include "paths/variables.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

using FreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Bits of CheckDiskSpace's result.
enum SpaceCheck : int {
  kSpaceEnough = 0,
  kSpaceShort = 1,         // not enough free space for the new files
  kSpaceFileInUse = 2,     // a refuse-in-use file is in use; the detail names it
};

bool StartsWithDrive(const char* path) {
  return ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && path[2] == '\\';
}

// GetDiskFreeSpaceExA, looked up at run time (absent on the first Windows 95).
bool FreeSpaceFromEx(const char* root, int64_t* result) {
  UniqueModule kernel(LoadSystemLibrary("KERNEL32.DLL"));
  if (!kernel) return false;
  auto query = reinterpret_cast<FreeSpaceEx>(
      reinterpret_cast<void*>(GetProcAddress(kernel.get(), "GetDiskFreeSpaceExA")));
  if (!query) return false;
  char path[kPath];
  CopyText(path, kPath, root);
  if (path[0] == '\\' && path[1] == '\\') {
    AddTrailingBackslash(path, kPath);
  } else {
    StripTrailingBackslash(path);
  }
  ULARGE_INTEGER available, total, free;
  if (!query(path, &available, &total, &free)) return false;
  *result = int64_t(available.QuadPart / 1024);
  return true;
}

// Adds one entry to the space estimate; sets kSpaceFileInUse (with the error detail)
// for the first refuse-in-use file found in use.
void TallyEntry(ft::FileEntry* entry, bool quick, SpaceTally* tally, int* result) {
  if ((entry->flags & (ft::kExternal | ft::kFolderEntry)) ||
      !EntryRunsOnSystem(entry->flags, g_startup.os_class)) {
    return;
  }
  if (quick && entry->destination != ft::kDestFonts && !(entry->flags & ft::kRefuseInUse)) {
    tally->Add(entry->file_size, -1);
    return;
  }
  char destination[kDestinationPath];
  if (ResolveDestination(*entry, destination) != DestinationStatus::kOk) {
    tally->NoteLargest(entry->file_size);
    return;
  }
  WIN32_FIND_DATAA found;
  UniqueFind find(FindFirstFileA(destination, &found));
  if (!find) {
    tally->Add(entry->file_size, -1);
    return;
  }
  tally->Add(entry->file_size, found.nFileSizeLow);
  if (entry->destination == ft::kDestFonts) {
    SetEntryFlags(entry, entry->flags | ft::kNotLogged);  // the font was there before
  } else if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    g_install.read_only_files = true;
  }
  if ((entry->flags & ft::kRefuseInUse) && !(*result & kSpaceFileInUse) &&
      IsFileInUse(destination)) {
    *result |= kSpaceFileInUse;
    SetErrorDetail(destination);
  }
}

}  // namespace

int64_t GetFreeSpace(const char* path, uint32_t* cluster_kb) {
  if (cluster_kb) *cluster_kb = 1;
  if (!path || !path[0]) return -1;
  char root[kPath];
  CopyText(root, kPath, path);
  if (StartsWithDrive(root)) root[3] = 0;
  int64_t result = -1;
  bool have = FreeSpaceFromEx(root, &result);
  if (have && !cluster_kb) return result;
  if (!(root[0] == '\\' && root[1] == '\\') && root[0] && root[1] == ':') {
    root[2] = '\\';
    root[3] = 0;
  }
  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectors, &bytes, &free_clusters, &clusters)) return result;
  uint64_t cluster_bytes = uint64_t(sectors) * bytes;
  if (!have) {
    result = int64_t(cluster_bytes * free_clusters / 1024);
  }
  if (cluster_kb) {
    uint32_t kb = 1;
    while (kb < 0x80000000u && uint64_t(kb) * 1024 < cluster_bytes) kb <<= 1;
    *cluster_kb = kb;
  }
  return result;
}

namespace {

// Makes the current install folder a full path ending with its backslash, offering to
// create it. Returns: kNone, kInvalidFolder or kDeclined.
InstallError ValidateInstallFolder() {
  char* folder = g_current.install_folder;
  StripTrailingBackslash(folder);
  if (!folder[0]) return InstallError::kInvalidFolder;
  char full[kPath];
  DWORD n = GetFullPathNameA(folder, kPath, full, nullptr);
  if (n > 0 && n < kPath) std::memcpy(folder, full, n + 1);
  if (!SetCurrentDirectoryA(folder)) {
    if (!g_package.silent_mode && !Confirm(msg::kCreateFolder)) return InstallError::kDeclined;
    AddTrailingBackslash(folder, kPath);
    if (g_package.preview_mode) return InstallError::kNone;
    bool made = CreateFolderPath(folder) == FolderStatus::kOk;
    if (!made && GetLastError() == ERROR_ACCESS_DENIED) {
      SetErrorDetail(folder);
      return InstallError::kNeedsAdministrator;
    }
    StripTrailingBackslash(folder);
    if (!SetCurrentDirectoryA(folder)) return InstallError::kInvalidFolder;
  }
  AddTrailingBackslash(folder, kPath);
  return InstallError::kNone;
}

// Returns: true when the SetupHeader's required file is present (or none is required).
bool CheckRequiredFile() {
  if (g_install.required_file_tested) return true;
  const char* pattern = SetupText(format::setup_header::kRequiredFile);
  if (!pattern) return true;
  char expanded[kPath];
  ExpandVariables(expanded, pattern, sizeof expanded);
  WIN32_FIND_DATAA found;
  UniqueFind find(FindFirstFileA(expanded, &found));
  return find.valid();
}

// Returns: a combination of SpaceCheck bits.
int CheckDiskSpace() {
  uint32_t cluster_kb = 1;
  int64_t free = GetFreeSpace(g_current.install_folder, &cluster_kb);
  SpaceTally tally(cluster_kb);
  g_install.read_only_files = false;
  int result = kSpaceEnough;
  bool quick = VariantFlag(format::variant_table::kQuickSpaceCheck);
  ForEachEntry([&](ft::FileEntry* entry) { TallyEntry(entry, quick, &tally, &result); });
  if (tally.NotEnough(free)) result |= kSpaceShort;
  return result;
}

}  // namespace

InstallError RunFolderChecks(const FolderCheckHooks& hooks) {
  if (g_install.folder_checks_passed) return InstallError::kNone;
  InstallError folder = ValidateInstallFolder();
  if (folder != InstallError::kNone) return folder;
  if (!CheckRequiredFile()) return InstallError::kRequiredFile;
  g_install.required_file_tested = true;
  if (hooks.estimating_space) hooks.estimating_space(true);
  int space = CheckDiskSpace();
  if (hooks.estimating_space) hooks.estimating_space(false);
  if ((space & kSpaceShort) && !(hooks.ask_about_space && Confirm(msg::kNotEnoughSpace))) {
    return InstallError::kDiskSpace;
  }
  if (space & kSpaceFileInUse) return InstallError::kFileInUse;
  g_install.folder_checks_passed = true;
  return InstallError::kNone;
}

void ForgetFolderChecks() {
  g_install.required_file_tested = false;
  g_install.folder_checks_passed = false;
}

}  // namespace ferry::stub
