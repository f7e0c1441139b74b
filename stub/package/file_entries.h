// The current Variant's FileTable: its entries in table order, the flags the install
// loop writes into them (a font found installed before is not logged, a shared DLL whose
// count was not raised is not counted), and the vocabulary of what a run did with one.
#pragma once
#include <cstdint>
#include <type_traits>

#include "package/package_state.h"
#include "format/file_table.h"

namespace ferry::stub {

// What a run did with an entry. The engine keeps one per entry of the current FileTable
// (g_install.results); the Package's records are never written.
enum class InstallResult : uint16_t {
  kNotWritten = 0,
  kSkipped = 1,       // the preparation left it out of this run (the run log says why)
  // An update left it out because the installed file stays (it exists and is written only
  // if missing, or its version wins): it is the product's file, and the install loop
  // records it as kUpdated (logged, counted and registered as a written file is).
  kKept = 2,
  kUpdated = 23,      // written over an existing file, or found identical
  kInstalled = 25,    // written as a new file
  kAtRestart = 500,   // replacement scheduled for the next restart
};

// Returns: results[index], or kNotWritten without results (nothing was prepared).
inline InstallResult ResultAt(const InstallResult* results, uint32_t index) {
  return results ? results[index] : InstallResult::kNotWritten;
}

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

// Calls visit(FileEntry*), or visit(FileEntry*, index) with the entry's table position,
// for each entry of the current FileTable in table order.
// Returns: false when an entry does not lie inside the record (the walk stops there).
template <class Visit>
bool ForEachEntry(Visit visit) {
  uint32_t offset = kFirstEntryOffset;
  for (uint32_t i = 0, count = CurrentEntryCount(); i < count; ++i) {
    format::file_table::FileEntry entry;
    if (!EntryAt(offset, &entry)) return false;
    offset += entry.size;
    if constexpr (std::is_invocable_v<Visit, format::file_table::FileEntry*, uint32_t>) {
      visit(&entry, i);
    } else {
      visit(&entry);
    }
  }
  return true;
}

// Writes `flags` into the entry's record and into *entry.
void SetEntryFlags(format::file_table::FileEntry* entry, uint32_t flags);

}  // namespace ferry::stub
