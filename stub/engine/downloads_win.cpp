// The part folder and FetchPart: where downloaded parts live during the run, and how
// the install loop gets a checked part for an entry.
#include <windows.h>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/text.h"
#include "engine/downloads.h"
#include "engine/install.h"
#include "engine/install_progress.h"
#include "engine/install_state.h"
#include "format/setup_header.h"
#include "package/setup_header.h"

namespace ferry::stub {

namespace {

// Downloaded parts. The part folder is made on the first
// fetch and removed with its parts when the program ends.
struct DownloadState {
  char part_folder[kPath] = {};  // empty until a part is fetched; no trailing backslash
};

DownloadState g_downloads;


}  // namespace

namespace ft = format::file_table;

namespace {

constexpr unsigned kFolderNames = 998;
constexpr size_t kRemoteName = 2 * kPath;

// Makes the part folder on first use: the first free "zutmp<n>" in the temporary folder.
// CreateDirectoryA decides which name is free, so two installers never share a folder.
bool EnsurePartFolder() {
  if (g_downloads.part_folder[0]) return true;
  char folder[kPath] = {};
  for (unsigned n = 1; n <= kFolderNames; ++n) {
    if (!NumberedTempName(folder, "zutmp", n, "")) break;
    if (CreateDirectoryA(folder, nullptr)) {
      CopyText(g_downloads.part_folder, kPath, folder);
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  SetInstallError(InstallError::kCannotCreate, folder);
  return false;
}

HANDLE Failed(InstallError code, const char* detail) {
  SetInstallError(code, detail);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

void* FetchPart(const ft::FileEntry& entry, int progress_start, int progress_end) {
  if (!EnsurePartFolder()) return INVALID_HANDLE_VALUE;
  char part[kPath];
  if (!PartFileName(part, sizeof part, g_downloads.part_folder, entry.payload_offset)) {
    return Failed(InstallError::kCannotCreate, g_downloads.part_folder);
  }
  char remote[kRemoteName];
  const char* location = SetupText(format::setup_header::kDownloadLocation);
  if (!location || !RemoteName(remote, sizeof remote, location, entry.payload_offset)) {
    return Failed(InstallError::kCannotOpen, location);
  }
  UniqueFile file(OpenFileForMode(part, FileMode::kRead));
  if (!file) {  // not fetched yet in this run
    if (!DownloadFile(part, remote, entry.stored_size, progress_start, progress_end)) {
      // Cancel stops the loop without an error, as it does in the middle of decoding.
      if (g_install.cancelled) return INVALID_HANDLE_VALUE;
      return Failed(InstallError::kCannotOpen, remote);
    }
    file.reset(OpenFileForMode(part, FileMode::kRead));
    if (!file) return Failed(InstallError::kCannotOpen, part);
  }
  if (!PartIsIntact(file.get(), entry)) {
    file.reset();
    DeleteFileA(part);  // a later fetch in this run must not take it as done
    return Failed(InstallError::kCorrupt, remote);
  }
  SetProgressPercent(progress_end);
  return file.release();
}

// Runs at the end of the program, so it may make the part folder the current folder.
void RemovePartFolder() {
  char* folder = g_downloads.part_folder;
  if (!folder[0]) return;
  if (SetCurrentDirectoryA(folder)) {
    WIN32_FIND_DATAA found;
    UniqueFind find(FindFirstFileA("*.bin", &found));
    for (bool more = find.valid(); more; more = FindNextFileA(find.get(), &found)) {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA(found.cFileName);
    }
    find.reset();
    // Off the folder and its parent, the private folder, which goes at the end of the run:
    // a process's current folder cannot be removed.
    SetCurrentDirectoryA("\\");
  }
  RemoveDirectoryA(folder);  // fails, and keeps the folder, when other files are left
  folder[0] = 0;
}

}  // namespace ferry::stub
