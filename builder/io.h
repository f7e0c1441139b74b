// Whole-file reads and writes, and the times of a source file, for the builder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// Throw std::runtime_error naming the path.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A growable byte buffer whose bytes are not zeroed when it grows: one per thread holds
// each file in turn, so large inputs are neither cleared first nor faulted in afresh.
class ScratchBuffer {
 public:
  // Room for `size` bytes; earlier contents are not kept.
  uint8_t* Reserve(size_t size);
  uint8_t* data() { return bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};

// Reads a whole file into `buffer` and returns its size; throws like ReadWholeFile.
size_t ReadWholeFileInto(const std::filesystem::path& path, ScratchBuffer& buffer);

// Reads `size` bytes at `offset` of a file into `buffer`; false when it cannot (the
// caller then reads the whole file, which says why).
bool ReadFileRangeInto(const std::filesystem::path& path, uint64_t offset, size_t size, ScratchBuffer& buffer);

// FILETIMEs from the file's last modification: reading a file changes its access time
// and Linux keeps no creation time, so all three come from the one stable time.
FileTimes FileTimesOf(const std::filesystem::path& path);

// Sets a file's modification time from a FILETIME; failures are ignored.
void SetLastWriteTime(const std::filesystem::path& path, uint64_t filetime);

// FILETIME (100 ns since 1601) of a Unix time.
uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);

}  // namespace ferry::builder
