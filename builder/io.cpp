/*
 * Reads and writes files through standard streams and converts Unix times to FILETIMEs. The
 * whole-file functions throw when they fail, while the range read returns false and leaves the
 * reporting to its caller.
 */
#include "builder/io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace ferry::builder {

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + path.string() + "': " + std::strerror(errno));
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // `tellg` gives -1 on a failed stream, which must not become a huge vector size.
  if (size < 0) throw std::runtime_error("cannot read '" + path.string() + "'");
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw std::runtime_error("cannot read '" + path.string() + "'");
  return bytes;
}

uint8_t* ScratchBuffer::Reserve(size_t size) {
  // A smaller request keeps the present block, so capacity only grows.
  if (size > capacity_) {
    bytes_.reset();  // the old contents need not survive: free before allocating
    bytes_.reset(new uint8_t[size]);
    capacity_ = size;
  }
  return bytes_.get();
}

bool ReadFileRangeInto(const std::filesystem::path& path, uint64_t offset, size_t size, ScratchBuffer& buffer) {
  std::ifstream in(path, std::ios::binary);
  if (!in || !in.seekg(std::streamoff(offset))) return false;
  // A range that runs past the end of the file is a short read and yields false, though the buffer
  // may already be partly overwritten.
  return bool(in.read(reinterpret_cast<char*>(buffer.Reserve(size)), std::streamsize(size)));
}

void WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create '" + path.string() + "': " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes buffered bytes, so the check below also catches errors that appear only then.
  out.close();
  if (!out) throw std::runtime_error("cannot write '" + path.string() + "'");
}

uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  constexpr int64_t kEpochDelta = 11644473600;  // 1601-01-01 to 1970-01-01 in seconds
  int64_t s = seconds + kEpochDelta;
  if (s < 0) return 0;
  // Zero seconds and 250 nanoseconds give 116444736000000002; the odd 50 nanoseconds are dropped.
  return uint64_t(s) * 10000000u + nanoseconds / 100;
}

}  // namespace ferry::builder
