/*
 * Finds the entry a patch is built on by walking a FileTable record, and turns bytes written into
 * a per cent. Neither function sets the install error; a refused base is just false.
 */
#include "engine/patch_rules.h"

#include "common/state.h"
#include "format/byte_reader.h"
#include "package/package_state.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

constexpr uint32_t kProgressStep = 10000;
constexpr uint32_t kNotABase = ft::kKindPatch | ft::kKindUninstaller;

}  // namespace

bool FindBaseEntry(const ft::FileEntry& patch, ft::FileEntry* base) {
  if (patch.base_variant >= g_package.variant_count || patch.base_entry < 0) return false;
  const VariantSlot& slot = g_package.slots[patch.base_variant];
  const Record& table = slot.file_table;
  if (!table.present() || table.size < 4) return false;
  uint32_t count = format::LoadU32(table.bytes);
  if (uint32_t(patch.base_entry) >= count) return false;
  size_t offset = 4;
  // Each entry's parsed size leads to the next, so the walk starts at entry 0 and overwrites
  // `base` on the way, even if the result is false.
  for (int32_t i = 0;; ++i) {
    if (!ft::ParseEntry(table.bytes, table.size, offset, base)) return false;
    if (i == patch.base_entry) break;
    offset += base->size;
  }
  if (base->bytes == patch.bytes || (base->flags & ft::kFolderEntry)) return false;
  return (base->kind & kNotABase) == 0 && (base->flags & ft::kExternal) == 0;
}

int PatchProgressPercent(int start, int end, uint32_t file_size, uint32_t written) {
  // At most 429,497 steps, times at most 100 per cent: no overflow in 32 bits.
  int32_t divisor = int32_t(file_size / kProgressStep + (file_size % kProgressStep + kProgressStep) / kProgressStep);
  // Both counts are whole steps plus one, so an empty file doesn't divide by 0. For 10,000 of
  // 25,000 bytes, from 10 to 40: 10 + 2 * 30 / 3 = 30.
  int32_t steps = int32_t(written / kProgressStep + (written % kProgressStep + kProgressStep) / kProgressStep);
  return start + steps * (end - start) / divisor;
}

}  // namespace ferry::stub
