// Removing the installations of the other Variants before this one is installed: each
// Variant whose first FileTable entry is an uninstaller and whose product is registered
// under ...\Uninstall has its uninstaller run with "/X".
#include <windows.h>

#include <cstring>

#include "common/file_win.h"
#include "common/command_words.h"
#include "common/handles_win.h"
#include "common/registry_win.h"
#include "common/process_win.h"
#include "common/run_log.h"
#include "common/state.h"
#include "common/text.h"
#include "engine/install.h"
#include "format/byte_reader.h"
#include "format/file_table.h"
#include "format/variant_table.h"
#include "package/package_state.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

constexpr size_t kUninstallStringSize = 360;
constexpr DWORD kDeleteWindowMs = 3000;

const char* ProductNameOf(const VariantSlot& slot) {
  const Record& table = slot.variant_table;
  if (!table.present() || table.size < format::variant_table::kMinSize) return nullptr;
  uint32_t offset = format::LoadU32(table.bytes + format::variant_table::kProductName);
  return format::TextAt(table.bytes, table.size, offset);
}

bool StartsWithUninstaller(const VariantSlot& slot) {
  const Record& table = slot.file_table;
  if (!table.present() || table.size < 4 || format::LoadU32(table.bytes) == 0) return false;
  ft::FileEntry first;
  return ft::ParseEntry(table.bytes, table.size, 4, &first) && (first.kind & ft::kKindUninstaller);
}

bool ReadUninstallString(const char* product, char* out) {
  char key[kUninstallStringSize];
  const char* parts[] = {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", product};
  if (!JoinText(key, sizeof key, parts, 2)) return false;
  UniqueKey opened;
  if (OpenKeyOfCode(ProductMachineRoot(), key, KEY_QUERY_VALUE, false, opened.put()) != ERROR_SUCCESS)
    return false;
  DWORD size = kUninstallStringSize - 1;
  char value[kUninstallStringSize] = {};
  if (RegQueryValueExA(opened.get(), "UninstallString", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS) {
    return false;
  }
  // The value is quoted now; installations of earlier versions left the bare path, which
  // may hold blanks: either way the path is the whole value without its quotes.
  return UnquoteWord(value, value + std::strlen(value), out, kUninstallStringSize);
}

void DeleteWithinWindow(const char* path) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < kDeleteWindowMs) {
    // An uninstaller that removed its own file leaves nothing to wait for.
    if (DeleteFileA(path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return;
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    Sleep(20);
  }
}

}  // namespace

void RunOtherUninstallers() {
  for (int v = 0; v < g_package.variant_count; ++v) {
    if (v == g_current.index) continue;
    const VariantSlot& slot = g_package.slots[v];
    const char* product = ProductNameOf(slot);
    if (!StartsWithUninstaller(slot) || !product || !product[0]) continue;
    char uninstaller[kUninstallStringSize];
    if (!ReadUninstallString(product, uninstaller)) continue;
    if (!OpensForReading(uninstaller)) continue;
    LogLine("uninstalling another variant", uninstaller);
    if (RunAndWait(uninstaller, "/X")) DeleteWithinWindow(uninstaller);
  }
}

}  // namespace ferry::stub
