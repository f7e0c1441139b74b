// The uninstaller's reader of its own file over arbitrary bytes: the PE headers that say
// where the appended data starts, then the records from there (or, when the bytes are
// no PE image, from the start).
#include <cstdint>

#include "uninstaller/log_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ferry::uninstaller;
  size_t offset = AppendedDataOffset(data, size);
  UninstallLog log;
  ReadUninstallLog(data, size, offset, &log);
  FreeLog(&log);
  return 0;
}
