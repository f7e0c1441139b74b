// Portable half of the install loop: the process-wide state, the error plumbing, the
// progress arithmetic and the FileTable access that the Windows half builds on.
#include <cstring>

#include "engine/install.h"
#include "format/byte_reader.h"
#include "package/variants.h"

namespace ferry::stub {

namespace ft = format::file_table;

InstallState g_install;

size_t SetErrorDetail(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (length > kPath - 1) length = kPath - 1;
  if (length) std::memcpy(g_install.error_detail, text, length);
  g_install.error_detail[length] = 0;
  return length + 1;
}

int SetInstallError(int code, const char* detail) {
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

static bool EndsWithIgnoringCase(const char* path, size_t length, const char* suffix) {
  for (size_t i = 0; i < 4; ++i) {
    char c = path[length - 4 + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

RegistrationKind RegistrationKindOf(const char* path) {
  size_t length = std::strlen(path);
  if (length <= 4) return RegistrationKind::kDll;
  if (EndsWithIgnoringCase(path, length, ".reg")) return RegistrationKind::kRegFile;
  if (EndsWithIgnoringCase(path, length, ".tlb")) return RegistrationKind::kTypeLibrary;
  return RegistrationKind::kDll;
}

static Record* CurrentFileTable() {
  if (g_current.index < 0 || g_current.index >= int(format::variant_table::kMaxVariants)) {
    return nullptr;
  }
  Record* table = &g_package.slots[g_current.index].file_table;
  return table->present() ? table : nullptr;
}

bool EntryAt(uint32_t offset, ft::FileEntry* out) {
  Record* table = CurrentFileTable();
  if (!table) return false;
  return ft::ParseEntry(table->bytes, table->size, offset, out);
}

uint32_t CurrentEntryCount() {
  Record* table = CurrentFileTable();
  if (!table || table->size < 4) return 0;
  return format::LoadU32(table->bytes);
}

uint8_t* MutableEntryBytes(const ft::FileEntry& entry) {
  // Entries point into the current Variant's decoded FileTable, which the loader owns
  // as writable memory; the run-time result and flags live in it.
  return const_cast<uint8_t*>(entry.bytes);
}

void SetEntryResult(const ft::FileEntry& entry, uint16_t result) {
  uint8_t* bytes = MutableEntryBytes(entry);
  bytes[ft::kKind] = uint8_t(result);
  bytes[ft::kKind + 1] = uint8_t(result >> 8);
}

uint16_t EntryResult(const ft::FileEntry& entry) {
  return format::LoadU16(entry.bytes + ft::kKind);
}

void SetEntryFlags(ft::FileEntry* entry, uint32_t flags) {
  uint8_t* bytes = MutableEntryBytes(*entry);
  for (int i = 0; i < 4; ++i) bytes[ft::kFlags + i] = uint8_t(flags >> (8 * i));
  entry->flags = flags;
}

}  // namespace ferry::stub
