#include "streams/file_source_win.h"

#include "streams/decode_win.h"

namespace ferry::stub {

FileStatus FileSource::Read(void* buffer, uint32_t count) {
  return ReadFromFile(file_, buffer, count);
}

FileStatus FileSource::ReadStored(void* buffer, uint32_t count) {
  return ::ferry::stub::ReadStored(&file_, buffer, count);
}

bool FileSource::Seek(uint32_t position) {
  // Positions of 2 GiB and more pass as unsigned distances with FILE_BEGIN; the result
  // tells whether the pointer went there.
  return SeekFromStart(file_, position) == position;
}

}  // namespace ferry::stub
