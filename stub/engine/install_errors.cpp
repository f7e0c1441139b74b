// Portable half of the install loop: the error plumbing and the progress arithmetic.
#include <cstring>

#include "engine/install.h"
#include "format/file_table.h"

namespace ferry::stub {

namespace ft = format::file_table;

size_t SetErrorDetail(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (length > kPath - 1) length = kPath - 1;
  if (length) std::memcpy(g_install.error_detail, text, length);
  g_install.error_detail[length] = 0;
  return length + 1;
}

InstallError SetInstallError(InstallError code, const char* detail) {
  g_install.error_code = code;
  SetErrorDetail(detail);
  return code;
}

int StepPercent(uint32_t done, uint32_t count) {
  if (count == 0) return 0;
  return int(uint64_t(done) * 100 / count);
}

bool EntryRunsOnSystem(uint32_t entry_flags, uint32_t os_class) {
  return (entry_flags & ft::kSystemMask & os_class) != 0;
}

}  // namespace ferry::stub
