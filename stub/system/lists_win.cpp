// Writing the current Variant's INI values, registry values and file patches; the
// SharedDLLs counts and the DLLs' own registration entry points.
#include <windows.h>

#include <cstring>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/memory.h"
#include "common/registry_win.h"
#include "common/run_log.h"
#include "common/state.h"
#include "common/text.h"
#include "format/lists.h"
#include "package/package_state.h"
#include "paths/variables.h"
#include "system/lists.h"

namespace ferry::stub {

namespace fl = format::lists;

namespace {

// The current Variant's record of one list, unscrambled; null when it has none.
Record* CurrentList(Record VariantSlot::*member, uint8_t base) {
  if (g_current.variant_table == nullptr) return nullptr;
  Record* record = &(g_package.slots[g_current.index].*member);
  return UnscrambleList(record, base) ? record : nullptr;
}

// Expands `text` whole into a block of kExpandLimit bytes.
// Returns: false when the block cannot be had: the entry is then not written.
bool Expand(HeapBlock<char>* block, const char* text, size_t* length) {
  if (!block->get() && !block->Allocate(kExpandLimit)) return false;
  *length = ExpandVariables(block->get(), text, kExpandLimit);
  return true;
}

void ApplyIniEntry(const fl::IniEntry& entry, HeapBlock<char>* value) {
  char file[kDestinationPath];
  if (!ResolveTargetFile(entry.file, file)) return;
  if (entry.flags & fl::kIniOnlyIfEmpty) {
    char current[20];
    if (GetPrivateProfileStringA(entry.section, entry.key, "", current, sizeof current, file) > 0) {
      return;
    }
  }
  size_t length;
  if (!Expand(value, entry.value, &length)) return;
  WritePrivateProfileStringA(entry.section, entry.key, value->get(), file);
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
  LogLine("INI value written", file);
}

bool RegistryValueSet(const fl::RegEntry& entry) {
  UniqueKey key;
  if (OpenKeyOfCode(entry.root, entry.key, KEY_QUERY_VALUE, false, key.put()) != ERROR_SUCCESS)
    return false;
  uint8_t data[8] = {};
  DWORD size = sizeof data;
  LONG status = RegQueryValueExA(key.get(), entry.name, nullptr, nullptr, data, &size);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return false;
  return RegistryValueIsSet(entry.flags & fl::kRegNumber, data, size,
                            status == ERROR_MORE_DATA || size > sizeof data);
}

void ApplyRegEntry(const fl::RegEntry& entry, HeapBlock<char>* text) {
  if ((entry.flags & fl::kRegOnlyIfEmpty) && RegistryValueSet(entry)) return;
  size_t length;
  if (!Expand(text, entry.data, &length)) return;
  DWORD type = REG_SZ;
  const BYTE* data = reinterpret_cast<const BYTE*>(text->get());
  DWORD size = DWORD(length + 1);
  uint8_t number[4];
  if (entry.flags & fl::kRegNumber) {
    uint32_t value = DecimalValue(text->get());
    for (int i = 0; i < 4; ++i) number[i] = uint8_t(value >> (8 * i));
    type = REG_DWORD;
    data = number;
    size = 4;
  }
  UniqueKey key;
  bool set = OpenKeyOfCode(entry.root, entry.key, KEY_SET_VALUE, true, key.put()) == ERROR_SUCCESS &&
             RegSetValueExA(key.get(), entry.name, 0, type, data, size) == ERROR_SUCCESS;
  LogLine(set ? "registry value written" : "registry value not written", entry.key);
}

class HandleSource : public PatchSource {
 public:
  explicit HandleSource(HANDLE file) : file_(file) {}
  uint32_t ReadAt(uint32_t offset, uint8_t* buffer, uint32_t count) override {
    DWORD got = 0;
    if (SeekFromStart(file_, offset) != offset ||
        !ReadFile(file_, buffer, count, &got, nullptr)) {
      return 0;
    }
    return got;
  }

 private:
  HANDLE file_;
};

// Writes `text` at `offset` into a copy of `file` beside it, then puts the copy in its
// place, so that a failure half-way never leaves a half-written file.
void WritePatch(const char* file, uint32_t offset, const char* text, size_t length) {
  char folder[kDestinationPath];
  CopyText(folder, sizeof folder, file);
  const char* slash = LastBackslash(folder);
  if (!slash) return;
  folder[slash - folder] = 0;
  char temporary[MAX_PATH];
  if (!GetTempFileNameA(folder, "fp", 0, temporary)) return;
  bool done = false;
  if (CopyFileA(file, temporary, FALSE)) {
    UniqueFile out(OpenFileForMode(temporary, FileMode::kReadWrite));
    done = out && SeekFromStart(out.get(), offset) == offset &&
           WriteToFile(out.get(), text, uint32_t(length)) == FileStatus::kOk;
  }
  if (done) done = MoveFileExA(temporary, file, MOVEFILE_REPLACE_EXISTING);
  if (!done) DeleteFileA(temporary);
  LogLine(done ? "file patched" : "file not patched", file);
}

void ApplyPatchEntry(const fl::PatchEntry& entry, HeapBlock<char>* text,
                     HeapBlock<uint8_t>* window) {
  char file[kDestinationPath];
  if (!ResolveTargetFile(entry.file, file)) return;
  size_t length;
  if (!Expand(text, entry.text, &length) || length == 0) return;
  uint32_t offset = entry.offset;
  {
    UniqueFile target(OpenFileForMode(file, FileMode::kReadWrite));
    if (!target) return;
    DWORD high = 0;
    DWORD size = GetFileSize(target.get(), &high);
    if (size == INVALID_FILE_SIZE || high != 0) return;
    if (offset == fl::kPatchSearch) {
      if (!window->get() && !window->Allocate(kPatchWindow)) return;
      HandleSource source(target.get());
      if (!FindPatchPattern(source, entry.pattern, entry.pattern_length, window->get(),
                            &offset)) {
        return;
      }
    }
    // The text starts inside the file or at its end, never beyond it: a damaged offset
    // would otherwise grow the file by up to 4 GiB of zeros. It may extend the file.
    if (offset > size || length > 0xFFFFFFFFu - offset) return;
  }
  WritePatch(file, offset, text->get(), length);
}

}  // namespace

void ApplyIniList() {
  Record* record = CurrentList(&VariantSlot::ini_list, fl::kIniListBase);
  if (!record) return;
  HeapBlock<char> value;
  fl::ListReader reader(record->bytes, record->size);
  fl::IniEntry entry;
  while (reader.Next(&entry)) ApplyIniEntry(entry, &value);
}

void ApplyRegValues() {
  Record* record = CurrentList(&VariantSlot::reg_values, fl::kRegValuesBase);
  if (!record) return;
  HeapBlock<char> text;
  fl::ListReader reader(record->bytes, record->size);
  fl::RegEntry entry;
  while (reader.Next(&entry)) ApplyRegEntry(entry, &text);
}

void ApplyFilePatches() {
  Record* record = CurrentList(&VariantSlot::file_patches, fl::kFilePatchesBase);
  if (!record) return;
  HeapBlock<char> text;
  HeapBlock<uint8_t> window;
  fl::ListReader reader(record->bytes, record->size);
  fl::PatchEntry entry;
  while (reader.Next(&entry)) ApplyPatchEntry(entry, &text, &window);
}

bool IncrementSharedDllCount(const char* file) {
  char path[kPath];  // the value is named as 64-bit programs name the file
  CopyText(path, kPath, file);
  UseNativeSystemFolderName(path);
  UniqueKey key;
  if (OpenKeyOfCode(ProductMachineRoot(), "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                    KEY_QUERY_VALUE | KEY_SET_VALUE, false, key.put()) != ERROR_SUCCESS) {
    return false;
  }
  uint8_t data[4] = {};
  DWORD size = sizeof data;
  DWORD type = REG_DWORD;
  LONG status = RegQueryValueExA(key.get(), path, nullptr, &type, data, &size);
  // A value larger than a count is someone else's data: left as it is.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) size = 0;
  uint32_t count = NextSharedCount(data, size);
  for (int i = 0; i < 4; ++i) data[i] = uint8_t(count >> (8 * i));
  // A shorter value is widened to a whole count.
  if (type != REG_DWORD && type != REG_BINARY) type = REG_DWORD;
  bool counted = RegSetValueExA(key.get(), path, 0, type, data, 4) == ERROR_SUCCESS;
  if (counted) LogLine("shared DLL count raised", path);
  return counted;
}

}  // namespace ferry::stub
