// Patch entries over Win32 files: the base file is produced under the temporary name,
// the patch blocks are read from the payload or the entry's downloaded part, and the
// commands run against the base, which is read run by run at absolute positions. The
// new file is written beside it (".$AA") and replaces it only after its size and
// checksum test.
#include <windows.h>

#include <cstring>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/memory.h"
#include "common/text.h"
#include "engine/downloads.h"
#include "engine/file_writer.h"
#include "engine/file_writer_rules.h"
#include "engine/install.h"
#include "engine/install_progress.h"
#include "engine/install_state.h"
#include "engine/patch.h"
#include "engine/patch_rules.h"
#include "format/patch.h"
#include "streams/decode_win.h"
#include "streams/patch_blocks.h"
#include "streams/reading_state.h"
#include "streams/volumes.h"

namespace ferry::stub {

namespace ft = format::file_table;
namespace patch = format::patch;

namespace {

bool NameTaken(const char* path, void*) { return OpensForReading(path); }

// Where the entry's stored item is read: `*part`, its downloaded part, when that is
// open; else the payload source, moved to the item.
// Returns: null with the install error set (18 naming a missing volume; 15 was set by
// the disk prompt).
HANDLE* StoredSource(const ft::FileEntry& entry, HANDLE* part) {
  if (*part != INVALID_HANDLE_VALUE) return part;
  PayloadStatus status = SeekPayload(entry.payload_offset);
  if (status == PayloadStatus::kMissingVolume) SetInstallError(InstallError::kCorrupt, g_reading.volume_path);
  return status == PayloadStatus::kOk ? PayloadSource() : nullptr;
}

// Sets the install error for invalid data unless the installation was cancelled.
bool InvalidData() {
  if (!g_install.cancelled) SetInstallError(InstallError::kInvalidData, nullptr);
  return false;
}

// The base entry decoded into the open temporary file and tested: from its downloaded
// part (checked again; the download phase fetched it) or from the payload.
bool DecodeBase(const ft::FileEntry& base, UniqueFile& out, int progress) {
  UniqueFile part;
  if (base.flags & ft::kDownload) {
    part.reset(static_cast<HANDLE>(FetchPart(base, progress, progress)));
    if (!part) return false;
  }
  HANDLE part_handle = part.get();
  HANDLE* source = StoredSource(base, &part_handle);
  if (!source) return false;
  uint32_t size = 0, checksum = 0;
  DecodeStatus status = DecodeToFile(out.get(), source, base.stored_size, &size, &checksum);
  if (status != DecodeStatus::kOk) {
    if (g_reading.volume_missing && !g_install.cancelled) {
      SetInstallError(InstallError::kCorrupt, g_reading.volume_path);
      return false;
    }
    return InvalidData();
  }
  if (g_install.cancelled) return false;
  out.reset();
  if (size != base.file_size || checksum != base.checksum) return AskOnDataError();
  return true;
}

class FileBase final : public patch::PatchBase {
 public:
  explicit FileBase(HANDLE file) : file_(file) {}
  uint32_t Size() override { return FileSizeOf(file_); }
  bool ReadAt(uint32_t position, uint8_t* buffer, uint32_t count) override {
    if (SeekFromStart(file_, position) != position) return false;
    return ReadFromFile(file_, buffer, count) == FileStatus::kOk;
  }

 private:
  HANDLE file_;
};

class FileOutput final : public patch::PatchOutput {
 public:
  FileOutput(HANDLE file, uint32_t file_size, int start, int end)
      : file_(file), file_size_(file_size), start_(start), end_(end), shown_(start) {}
  patch::ApplyStatus Write(const uint8_t* bytes, uint32_t count) override {
    FileStatus status = WriteToFile(file_, bytes, count);
    if (status == FileStatus::kOk) return patch::kApplyOk;
    return status == FileStatus::kWriteShort ? patch::kApplyWriteShort : patch::kApplyWriteFailed;
  }
  bool Progress(uint32_t written) override {
    if (start_ == end_) return true;
    int percent = PatchProgressPercent(start_, end_, file_size_, written);
    if (percent != shown_) {
      SetProgressPercent(percent);
      shown_ = percent;
    }
    return true;
  }

 private:
  HANDLE file_;
  uint32_t file_size_;
  int start_, end_, shown_;
};

// The command and data blocks of a patch, freed together.
struct PatchBlocks {
  PatchBlock commands, data;
  ~PatchBlocks() {
    Free(&commands.bytes);
    Free(&data.bytes);
  }
};

// Returns: true, with the install error set unless cancelled, when the block failed.
bool BlockFailed(PatchBlockStatus status) {
  if (status == PatchBlockStatus::kOk) return false;
  if (g_install.cancelled) return true;
  if (status == PatchBlockStatus::kReadFailed) {
    SetInstallError(InstallError::kCorrupt, g_reading.volume_path);
  } else {
    bool memory = status == PatchBlockStatus::kOutOfMemory;
    SetInstallError(memory ? InstallError::kOutOfMemory : InstallError::kInvalidData, nullptr);
  }
  return true;
}

bool ReadBlocks(const ft::FileEntry& entry, HANDLE* source, PatchBlocks* blocks) {
  HandleInput in(source);
  uint32_t budget = entry.stored_size;
  if (BlockFailed(ReadPatchBlock(in, &budget, patch::MaxCommandBytes(entry.file_size),
                                 &blocks->commands))) {
    return false;
  }
  if (BlockFailed(ReadPatchBlock(in, &budget, entry.file_size, &blocks->data))) return false;
  return !g_install.cancelled;
}

// Sets the install error for a failed run of the commands.
void ReportApplyFailure(patch::ApplyStatus status, const char* output_name) {
  // By ApplyStatus: invalid, no data block, base read, write failed, short, cancelled.
  using enum InstallError;
  static const InstallError kErrors[] = {kNone,        kInvalidData, kWriteFailed, kCorrupt,
                                         kWriteFailed, kDiskFull,    kNone};
  static_assert(patch::kApplyCancelled == 6, "kErrors follows ApplyStatus");
  const char* detail = nullptr;
  if (status == patch::kApplyBaseReadFailed) detail = g_install.destination;
  if (status == patch::kApplyNoDataBlock || status == patch::kApplyWriteFailed) detail = output_name;
  if (kErrors[status] != InstallError::kNone) SetInstallError(kErrors[status], detail);
}

void SetTimesFromEntry(HANDLE file, const ft::FileEntry& entry) {
  FILETIME times[3];
  std::memcpy(times, entry.bytes + entry.times_offset, sizeof times);
  SetFileTime(file, &times[0], &times[1], &times[2]);
}

// Runs the patch read from `source` from the base into the output file.
// Returns: false with the install error set (none when cancelled).
bool WritePatchedFile(const ft::FileEntry& entry, HANDLE* source, HANDLE base_file, HANDLE out_file,
                      const char* output_name, int start, int end, patch::PatchResult* result) {
  HeapBlock<uint8_t> output, read;
  if (!output.Allocate(patch::kOutputBufferSize)) {
    SetInstallError(InstallError::kOutOfMemory, nullptr);
    return false;
  }
  PatchBlocks blocks;
  if (!ReadBlocks(entry, source, &blocks)) return false;
  if (!read.Allocate(patch::kReadBufferSize)) {
    SetInstallError(InstallError::kOutOfMemory, nullptr);
    return false;
  }
  patch::PatchInput in{blocks.commands.bytes, blocks.commands.length, blocks.data.bytes,
                       blocks.data.length, output.get(), read.get()};
  FileBase base(base_file);
  FileOutput out(out_file, entry.file_size, start, end);
  patch::ApplyStatus status = patch::ApplyCommands(in, base, out, result);
  if (status != patch::kApplyOk) {
    ReportApplyFailure(status, output_name);
    return false;
  }
  if (entry.has_times) SetTimesFromEntry(out_file, entry);
  return true;
}

}  // namespace

bool ApplyPatch(const ft::FileEntry& entry, const char* temporary_name, void* part,
                int progress_start, int progress_end) {
  HANDLE part_handle = static_cast<HANDLE>(part);
  HANDLE* source = StoredSource(entry, &part_handle);
  if (!source) return false;
  UniqueFile base(OpenFileForMode(temporary_name, FileMode::kRead));
  if (!base) {
    SetInstallError(InstallError::kCannotOpen, temporary_name);
    return false;
  }
  char output_name[kPath];
  if (!MakeFreeName(temporary_name, ".$AA", output_name, sizeof output_name, NameTaken, nullptr)) {
    SetInstallError(InstallError::kCannotCreate, temporary_name);
    return false;
  }
  UniqueFile out(CreateFileForWrite(output_name));
  if (!out) {
    SetInstallError(InstallError::kCannotCreate, output_name);
    return false;
  }
  patch::PatchResult result;
  bool written = WritePatchedFile(entry, source, base.get(), out.get(), output_name,
                                  progress_start, progress_end, &result);
  base.reset();
  out.reset();
  bool tested = written && result.size == entry.file_size && result.checksum == entry.checksum;
  if (tested || (written && AskOnDataError())) {
    DeleteFileA(temporary_name);
    if (MoveFileA(output_name, temporary_name)) return true;
    SetInstallError(InstallError::kWriteFailed, temporary_name);
  }
  DeleteFileA(output_name);
  return false;
}

bool ProducePatchedFile(const ft::FileEntry& entry, void* temporary, void* part,
                        int progress_start, int progress_end) {
  UniqueFile out(static_cast<HANDLE>(temporary));
  ft::FileEntry base;
  if (!FindBaseEntry(entry, &base)) return InvalidData();
  if (base.flags & ft::kSourceCopy) {
    out.reset();
    if (!CopyFromSourceFolder(g_install.temporary_name, entry.items[0])) return false;
  } else if (!DecodeBase(base, out, progress_start)) {
    return false;
  }
  out.reset();
  return ApplyPatch(entry, g_install.temporary_name, part, progress_start, progress_end);
}

}  // namespace ferry::stub
