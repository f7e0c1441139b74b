// Portable half of the install loop: the error plumbing (the code, its detail and the
// message that reports it) and the progress arithmetic.
#include <cstring>

#include "engine/install.h"
#include "engine/install_state.h"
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

MessageId ErrorMessage(InstallError error) {
  // Every error's message is a general one (group 7): a row keeps only its index, so
  // that the table costs the installer 4 bytes an error.
  struct Row {
    InstallError error;
    uint8_t general_index;
  };
  static constexpr Row kRows[] = {
      {InstallError::kInvalidFolder, msg::kInvalidFolder.index},
      {InstallError::kFileInUse, msg::kFileInUse.index},
      {InstallError::kDiskSpace, msg::kNotEnoughSpace.index},
      {InstallError::kOutOfMemory, msg::kOutOfMemory.index},
      {InstallError::kGaveUp, msg::kQuitInformation.index},
      {InstallError::kCannotOpen, msg::kCannotOpen.index},
      {InstallError::kCannotCreate, msg::kCannotCreate.index},
      {InstallError::kCorrupt, msg::kFileCorrupt.index},
      {InstallError::kWriteFailed, msg::kCannotWrite.index},
      {InstallError::kDiskFull, msg::kDiskFull.index},
      {InstallError::kDataError, msg::kChecksumError.index},
      {InstallError::kInvalidData, msg::kInvalidData.index},
      {InstallError::kRequiredFile, msg::kRequiredFileMissing.index},
  };
  for (const Row& row : kRows) {
    if (row.error == error) return {format::variant_table::kGroupGeneral, row.general_index};
  }
  return error == InstallError::kNeedsAdministrator ? msg::kNeedsAdministrator : msg::kNone;
}

int StepPercent(uint32_t done, uint32_t count) {
  if (count == 0) return 0;
  // done * 100 / count without a 64-bit division: the whole part of done / count, then
  // two decimal digits of the remainder, each found by subtraction (it is at most 9).
  uint32_t percent = done / count;
  uint64_t rest = done % count;
  for (int digit = 0; digit < 2; ++digit) {
    percent *= 10;
    rest *= 10;
    for (; rest >= count; rest -= count) ++percent;
  }
  return int(percent);
}

bool EntryRunsOnSystem(uint32_t entry_flags, uint32_t os_class) {
  return (entry_flags & ft::kSystemMask & os_class) != 0;
}

}  // namespace ferry::stub
