#include "builder/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (size < 0) throw std::runtime_error("cannot read '" + path.string() + "'");
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw std::runtime_error("cannot read '" + path.string() + "'");
  return bytes;
}

uint8_t* ScratchBuffer::Reserve(size_t size) {
  if (size > capacity_) {
    bytes_.reset();  // the old contents need not survive: free before allocating
    bytes_.reset(new uint8_t[size]);
    capacity_ = size;
  }
  return bytes_.get();
}

size_t ReadWholeFileInto(const std::filesystem::path& path, ScratchBuffer& buffer) {
  auto fail = [&](int error) {
    return std::runtime_error("cannot read '" + path.string() + "': " + std::strerror(error));
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    throw fail(error);
  }
  size_t size = size_t(st.st_size);
  uint8_t* at = buffer.Reserve(size);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, at + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = n < 0 ? errno : EIO;  // EIO: the file shrank while it was read
      ::close(fd);
      throw fail(error);
    }
    done += size_t(n);
  }
  ::close(fd);
  return size;
}

void WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create '" + path.string() + "': " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write '" + path.string() + "'");
}

uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  constexpr int64_t kEpochDelta = 11644473600;  // 1601-01-01 to 1970-01-01 in seconds
  int64_t s = seconds + kEpochDelta;
  if (s < 0) return 0;
  return uint64_t(s) * 10000000u + nanoseconds / 100;
}

FileTimes FileTimesOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw std::runtime_error("cannot read the times of '" + path.string() + "'");
  uint64_t t = FileTimeFromUnix(st.st_mtim.tv_sec, uint32_t(st.st_mtim.tv_nsec));
  return {t, t, t};
}

}  // namespace ferry::builder

namespace ferry::builder {

void SetLastWriteTime(const std::filesystem::path& path, uint64_t filetime) {
  constexpr uint64_t kEpochDelta = 116444736000000000ull;  // 1601 to 1970 in 100 ns
  if (filetime < kEpochDelta) return;
  uint64_t since = filetime - kEpochDelta;
  struct timespec times[2];
  times[0].tv_sec = time_t(since / 10000000);
  times[0].tv_nsec = long(since % 10000000) * 100;
  times[1] = times[0];
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace ferry::builder
