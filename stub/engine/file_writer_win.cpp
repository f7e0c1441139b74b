// Writing one FileTable entry through a temporary file beside its destination, and
// putting that file into place with the read-only and in-use rules.
#include <windows.h>

#include <cstring>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/memory.h"
#include "common/rename_win.h"
#include "common/replace_at_restart.h"
#include "common/text.h"
#include "engine/downloads.h"
#include "engine/file_writer.h"
#include "engine/file_writer_rules.h"
#include "engine/install.h"
#include "engine/install_state.h"
#include "engine/patch.h"
#include "package/file_entries.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "streams/decode_win.h"
#include "streams/reading_state.h"
#include "streams/volumes.h"
#include "system/fonts.h"
#include "system/restart.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

constexpr uint32_t kCompareChunk = 8192;

// The temporary file while it stays open from writing to its rename: PutIntoPlace
// renames it through this handle. None once closed.
KeptHandle g_temporary_file;

bool TemporaryNameTaken(const char* path, void*) { return OpensForReading(path); }

// A delete or open refused because another process holds the file. A sharing or lock
// violation counts like access denied: otherwise a locked file would silently stay old
// while the installation reports success.
bool IsInUseError(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// Reads up to `count` bytes; the number read (0 at the end or on failure).
DWORD ReadChunk(HANDLE file, uint8_t* buffer, DWORD count) {
  DWORD read = 0;
  if (!ReadFile(file, buffer, count, &read, nullptr)) return 0;
  return read;
}

// True when the installed file already holds exactly the new content.
bool SameContent(const char* installed, const char* temporary, uint32_t expected_size) {
  UniqueFile a(OpenFileForMode(installed, FileMode::kRead));
  if (!a || FileSizeOf(a.get()) != expected_size) return false;
  UniqueFile b(OpenFileForMode(temporary, FileMode::kRead));
  if (!b) return false;
  HeapBlock<uint8_t> buffers;
  if (!buffers.Allocate(2 * kCompareChunk)) return false;  // then it is replaced at restart
  uint8_t* left = buffers.get();
  uint8_t* right = left + kCompareChunk;
  for (;;) {
    DWORD n = ReadChunk(a.get(), left, kCompareChunk);
    DWORD m = ReadChunk(b.get(), right, kCompareChunk);
    if (n != m || std::memcmp(left, right, n) != 0) return false;
    if (n == 0) return true;
  }
}

void MakeReadOnly(const char* path, bool read_only) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  DWORD wanted = read_only ? attributes | FILE_ATTRIBUTE_READONLY
                           : attributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
  if (wanted != attributes) SetFileAttributesA(path, wanted);
}

void DropTemporaryFile() {
  MakeReadOnly(g_install.temporary_name, false);
  DeleteFileA(g_install.temporary_name);
  g_install.temporary_name[0] = 0;
}

// Replaces the destination with the temporary file at the next restart. A read-only
// destination stays writable until then and the temporary file carries the attribute,
// so that the move at the restart can happen and the new file is read-only again.
// Returns: false with install error 10 naming the destination when Windows refused to
// record the replacement (without the right to write the pending renames, say); the
// temporary file is then removed, and nothing claims a replacement that cannot happen.
bool ScheduleForRestart(bool read_only) {
  if (read_only) MakeReadOnly(g_install.temporary_name, true);
  if (!ReplaceAtRestart(g_install.destination, g_install.temporary_name, g_startup.nt)) {
    DropTemporaryFile();
    SetInstallError(InstallError::kFileInUse, g_install.destination);
    return false;
  }
  g_restart.needed = true;
  SetEntryResult(InstallResult::kAtRestart);
  return true;
}

// The destination cannot be replaced now: identical content counts as done, anything
// else is replaced at the next restart. Returns: false when that cannot be scheduled.
bool ApplyInUseRule(const ft::FileEntry& entry, bool read_only) {
  if (SameContent(g_install.destination, g_install.temporary_name, entry.file_size)) {
    DropTemporaryFile();
    SetEntryResult(InstallResult::kUpdated);
    return true;
  }
  return ScheduleForRestart(read_only);
}

void SetFileTimes(HANDLE file, const ft::FileEntry& entry) {
  FILETIME times[3];
  std::memcpy(times, entry.bytes + entry.times_offset, sizeof times);
  SetFileTime(file, &times[0], &times[1], &times[2]);
}

// Moves the payload source to the entry's stored item.
// Returns: false with the install error set (18 for a missing volume; 15 was set by the
// disk prompt when the user gave up).
bool SeekToItem(const ft::FileEntry& entry) {
  PayloadStatus status = SeekPayload(entry.payload_offset);
  if (status == PayloadStatus::kMissingVolume) {
    SetInstallError(InstallError::kCorrupt, g_reading.volume_path);
  }
  return status == PayloadStatus::kOk;
}

// A stream that runs into a volume that is not there is reported as the missing volume
// (error 18 with its path), not as invalid data: the Package is fine, a disk is not.
bool DecodeFailed(DecodeStatus status) {
  if (status == DecodeStatus::kOk) return false;
  if (g_install.cancelled) return true;
  if (g_reading.volume_missing) {
    SetInstallError(InstallError::kCorrupt, g_reading.volume_path);
  } else if (status == DecodeStatus::kOutOfMemory) {
    SetInstallError(InstallError::kOutOfMemory, nullptr);  // an LZMA dictionary, say
  } else {
    SetInstallError(InstallError::kInvalidData, nullptr);
  }
  return true;
}

bool WriteUninstaller(const ft::FileEntry& entry, HANDLE out) {
  const Record& image = g_package.uninstaller_image;
  if (!image.present() || image.size == 0) return true;
  FileStatus written = WriteToFile(out, image.bytes, image.size);
  if (written != FileStatus::kOk) {
    SetInstallError(
        written == FileStatus::kWriteShort ? InstallError::kDiskFull : InstallError::kWriteFailed,
        g_install.temporary_name);
    return false;
  }
  if (!SeekToItem(entry)) return false;
  if (DecodeFailed(DecodeToFile(out, PayloadSource(), entry.stored_size, nullptr, nullptr))) {
    return false;
  }
  return !g_install.cancelled;
}

// Decodes the entry's stored item from `part` (its downloaded part, at its start) or,
// when that is INVALID_HANDLE_VALUE, its file from its solid block or its stored item
// from the payload.
bool WritePayloadFile(const ft::FileEntry& entry, UniqueFile& out, HANDLE part) {
  uint32_t size = 0, checksum = 0;
  DecodeStatus status;
  if (part != INVALID_HANDLE_VALUE) {
    status = DecodeToFile(out.get(), &part, entry.stored_size, &size, &checksum);
  } else if (entry.flags & ft::kInBlock) {
    BlockRange range{entry.payload_offset, entry.stored_size, entry.block_offset, entry.file_size};
    status = DecodeBlockToFile(out.get(), range, &size, &checksum);
  } else {
    if (!SeekToItem(entry)) return false;
    status = DecodeToFile(out.get(), PayloadSource(), entry.stored_size, &size, &checksum);
  }
  if (DecodeFailed(status)) return false;
  if (g_install.cancelled) return false;
  if (entry.has_times) SetFileTimes(out.get(), entry);
  g_temporary_file.reset(out.release());  // stays open: PutIntoPlace renames through it
  if (size != entry.file_size || checksum != entry.checksum) return AskOnDataError();
  return true;
}

// Fills the temporary file from the payload (or the UninstallerImage and the payload, or
// a base file and a patch), or from the entry's downloaded part.
bool ProduceContent(const ft::FileEntry& entry, HANDLE part, int progress_start, int progress_end) {
  UniqueFile out(CreateFileForWriteAndRename(g_install.temporary_name));
  if (!out) {
    // A new file that Windows refuses: the folder needs rights this run has not.
    bool denied = GetLastError() == ERROR_ACCESS_DENIED;
    SetInstallError(denied ? InstallError::kNeedsAdministrator : InstallError::kCannotCreate,
                    denied ? g_install.destination : g_install.temporary_name);
    return false;
  }
  if (entry.kind & ft::kKindPatch) {
    return ProducePatchedFile(entry, out.release(), part, progress_start, progress_end);
  }
  if (entry.kind & ft::kKindUninstaller) return WriteUninstaller(entry, out.get());
  return WritePayloadFile(entry, out, part);
}

// A new file (nothing of that name yet) takes its name through the handle it was
// written with, when that is still open and the system can: no second open by name.
// The handle is closed either way. Returns: true when renamed.
bool RenameTemporaryFile(const char* destination) {
  if (!g_temporary_file) return false;
  bool renamed = RenameOpenFile(g_temporary_file.get(), destination);
  CloseTemporaryFile();
  return renamed;
}

}  // namespace

void CloseTemporaryFile() { g_temporary_file.reset(); }

bool WriteEntryFile(const ft::FileEntry& entry, int progress_start, int progress_end) {
  if (!MakeTemporaryName(g_install.destination, g_install.temporary_name, kPath,
                         TemporaryNameTaken, nullptr)) {
    g_install.temporary_name[0] = 0;
    SetInstallError(InstallError::kCannotCreate, g_install.destination);
    return false;
  }
  if (entry.flags & ft::kSourceCopy) {
    if (!CopyFromSourceFolder(g_install.temporary_name, entry.items[0])) return false;
  } else if (IsDownloadEntry(entry)) {
    // The transfer shows the first half of the entry's progress.
    int middle = progress_start + (progress_end - progress_start) / 2;
    UniqueFile part(static_cast<HANDLE>(FetchPart(entry, progress_start, middle)));
    if (!part || !ProduceContent(entry, part.get(), middle, progress_end)) return false;
  } else if (!ProduceContent(entry, INVALID_HANDLE_VALUE, progress_start, progress_end)) {
    return false;
  }
  if (entry.destination == ft::kDestFonts && OpensForReading(g_install.destination)) {
    CloseTemporaryFile();
    RemoveFont(g_install.destination);
    if (IsFileInUse(g_install.destination)) return ScheduleForRestart(false);
  }
  return PutIntoPlace(entry);
}

bool PutIntoPlace(const ft::FileEntry& entry) {
  const char* destination = g_install.destination;
  DWORD attributes = GetFileAttributesA(destination);
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && RenameTemporaryFile(destination)) {
    SetEntryResult(InstallResult::kInstalled);
    return true;
  }
  CloseTemporaryFile();
  bool read_only = exists && (attributes & FILE_ATTRIBUTE_READONLY);
  if (read_only) MakeReadOnly(destination, false);
  bool replaced = false;
  if (exists) {
    if (DeleteFileA(destination)) {
      replaced = true;
    } else if (read_only || IsInUseError(GetLastError())) {
      bool done = ApplyInUseRule(entry, read_only);
      if (read_only && EntryResult() != InstallResult::kAtRestart) {
        SetFileAttributesA(destination, attributes);
      }
      return done;
    }
  }
  if (!MoveFileA(g_install.temporary_name, destination)) {
    // The old file is gone (its deletion may only be pending while another program
    // holds it): keep the new content and put it in place at the restart.
    if (replaced) return ScheduleForRestart(read_only);
    SetInstallError(InstallError::kWriteFailed, destination);
    return false;
  }
  if (read_only) MakeReadOnly(destination, true);
  SetEntryResult(replaced ? InstallResult::kUpdated : InstallResult::kInstalled);
  return true;
}

bool IsFileInUse(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (read_only &&
      !SetFileAttributesA(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
    return true;
  }
  UniqueFile file(OpenFileForMode(path, FileMode::kReadWrite));
  bool in_use = !file;
  file.reset();
  if (read_only) SetFileAttributesA(path, attributes);
  return in_use;
}

bool CopyFromSourceFolder(const char* temporary_name, const char* relative_name) {
  char source[kPath];
  const char* own = g_startup.switches.source_path;
  const char* slash = std::strrchr(own, '\\');
  size_t folder = slash ? size_t(slash - own + 1) : 0;
  size_t name = std::strlen(relative_name);
  if (folder + name + 1 > sizeof source) {
    g_install.system_error = ERROR_FILENAME_EXCED_RANGE;
    SetInstallError(InstallError::kSystemError, relative_name);
    return false;
  }
  std::memcpy(source, own, folder);
  std::memcpy(source + folder, relative_name, name + 1);
  if (!CopyFileA(source, temporary_name, FALSE)) {
    g_install.system_error = GetLastError();
    SetInstallError(InstallError::kSystemError, relative_name);
    return false;
  }
  DWORD attributes = GetFileAttributesA(temporary_name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesA(temporary_name, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  }
  return true;
}

bool AskOnDataError() {
  if (g_startup.switches.continue_on_data_errors) return true;
  char text[1024];
  FormatMessageText(text, sizeof text, MessageText(msg::kKeepDamagedFile),
                    g_install.destination);
  // Unattended, a damaged file is never kept: the run fails with error 21 instead.
  if (!g_automation.silent && ShowMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES) return true;
  SetInstallError(InstallError::kDataError, g_install.destination);
  return false;
}

}  // namespace ferry::stub
