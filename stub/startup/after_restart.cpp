/*
 * Walks a file table, a 32-bit count followed by entries of varying length, until one entry's
 * event and flags settle the answer.
 */
#include "format/byte_reader.h"
#include "format/file_table.h"
#include "startup/startup.h"

namespace ferry::stub {

namespace ft = format::file_table;

bool AfterRestartProgramsWanted(const uint8_t* table, uint32_t size) {
  if (!table || size < 4) return false;
  uint32_t count = format::LoadU32(table);
  size_t offset = 4;
  for (uint32_t i = 0; i < count; ++i) {
    ft::FileEntry entry;
    if (!ft::ParseEntry(table, size, offset, &entry)) return false;
    uint32_t event = (entry.flags & ft::kEventMask) >> ft::kEventShift;
    // Events from 3 up count whatever their flags; 1 and 2 need kAfterRestart.
    if (event >= 3) return true;
    if ((event == 1 || event == 2) && (entry.flags & ft::kAfterRestart)) return true;
    offset += entry.size;
  }
  return false;
}

}  // namespace ferry::stub
