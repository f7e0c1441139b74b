// The portable rules of patch entries: finding the base entry a patch names, and the
// progress shown while a patch is applied.
#pragma once
#include <cstdint>

#include "format/file_table.h"

namespace ferry::stub {

// The base entry that the patch entry `patch` names (its base Variant's FileTable at
// index base entry). Only whole stored files and source copies can be bases.
// Returns: false when the Variant, its FileTable or the entry does not exist, or the
// entry is the patch itself or a folder; in another Variant also when it is a patch, the
// uninstaller or an external file.
bool FindBaseEntry(const format::file_table::FileEntry& patch,
                   format::file_table::FileEntry* base);

// The per cent shown after `written` bytes of a patched file of `file_size` bytes, in
// the range `start` to `end`, counted in steps of 10,000 bytes (integer arithmetic).
int PatchProgressPercent(int start, int end, uint32_t file_size, uint32_t written);

}  // namespace ferry::stub
