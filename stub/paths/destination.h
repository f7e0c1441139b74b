// Where one FileTable entry goes on disk.
#pragma once
#include "common/state.h"
#include "format/file_table.h"

namespace ferry::stub {

enum class DestinationStatus {
  kOk,
  // The full path would not fit kDestinationPath bytes; the entry must not be written.
  kTooLong,
};

// Writes the full path of `entry` into `out` (kDestinationPath bytes): an external file
// (flag 0x100) lies in the source folder under its relative name; otherwise the folder
// of its destination code (0 and 4 the install folder, 1 Windows, 2 the shared-file
// folder, 3 Fonts, 5 the user's desktop, 6 the common desktop, 7 the temporary folder,
// 8 item 9 with variables expanded, any other code the install folder) followed by
// item 0 whole (code 0) or its base name. A well-known folder that cannot be found
// falls back to the install folder.
// Returns: kOk, or kTooLong with `out` empty.
[[nodiscard]] DestinationStatus ResolveDestination(const format::file_table::FileEntry& entry,
                                                   char out[kDestinationPath]);

}  // namespace ferry::stub
