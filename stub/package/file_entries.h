// The current Variant's FileTable: its entries in table order, and the run-time fields
// the install loop writes into them (the install result in the kind field, flags).
#pragma once
#include <cstdint>

#include "package/package_state.h"
#include "format/file_table.h"

namespace ferry::stub {

// Install result of an entry, held in its kind field at run time.
enum class InstallResult : uint16_t {
  kNotWritten = 0,
  kUpdated = 23,      // written over an existing file, or found identical
  kInstalled = 25,    // written as a new file
  kAtRestart = 500,   // replacement scheduled for the next restart
};

// Entries follow the FileTable's u32 count.
inline constexpr uint32_t kFirstEntryOffset = 4;

// The current Variant's FileTable record. Returns: null when there is none.
Record* CurrentFileTable();

// The entry at `offset` bytes from the start of the current FileTable.
// Returns: false when the entry does not lie inside the record.
bool EntryAt(uint32_t offset, format::file_table::FileEntry* out);
// The entry at table position `index` (0-based).
// Returns: false when there is none or an entry before it does not lie inside the record.
bool EntryByIndex(int index, format::file_table::FileEntry* out);
// Returns: the FileTable's entry count, 0 without a FileTable.
uint32_t CurrentEntryCount();

// Calls visit(FileEntry*) for each entry of the current FileTable in table order.
// Returns: false when an entry does not lie inside the record (the walk stops there).
template <class Visit>
bool ForEachEntry(Visit visit) {
  uint32_t offset = kFirstEntryOffset;
  for (uint32_t i = 0, count = CurrentEntryCount(); i < count; ++i) {
    format::file_table::FileEntry entry;
    if (!EntryAt(offset, &entry)) return false;
    offset += entry.size;
    visit(&entry);
  }
  return true;
}

// The install result held in the entry's kind field. Returns: the result.
void SetEntryResult(const format::file_table::FileEntry& entry, InstallResult result);
InstallResult EntryResult(const format::file_table::FileEntry& entry);
// Writes `flags` into the entry's record and into *entry.
void SetEntryFlags(format::file_table::FileEntry* entry, uint32_t flags);

}  // namespace ferry::stub
