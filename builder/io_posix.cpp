// Reading source files and setting file times with POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "builder/io.h"

namespace ferry::builder {

// The size is taken once, after opening, so bytes appended to the file during the read are not
// included. The descriptor is closed by hand before each throw that follows the open.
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
  // `read` may deliver less than was asked for, so each round continues at `at + done`. An empty
  // file skips the loop.
  while (done < size) {
    ssize_t n = ::read(fd, at + done, size - done);
    // A signal interrupted the call before any byte arrived; try again.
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

FileTimes FileTimesOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw std::runtime_error("cannot read the times of '" + path.string() + "'");
  uint64_t t = FileTimeFromUnix(st.st_mtim.tv_sec, uint32_t(st.st_mtim.tv_nsec));
  return {t, t, t};
}

void SetLastWriteTime(const std::filesystem::path& path, uint64_t filetime) {
  constexpr uint64_t kEpochDelta = 116444736000000000ull;  // 1601 to 1970 in 100 ns
  // Times before 1970 leave the file untouched, and the unsigned subtraction below cannot wrap.
  if (filetime < kEpochDelta) return;
  uint64_t since = filetime - kEpochDelta;
  struct timespec times[2];
  times[0].tv_sec = time_t(since / 10000000);
  // The remainder is in 100 ns ticks: 10000005 gives one second and 500 ns.
  times[0].tv_nsec = long(since % 10000000) * 100;
  // `utimensat` takes the access time first and the modification time second; both get the same
  // value.
  times[1] = times[0];
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace ferry::builder
