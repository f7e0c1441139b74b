// Patch entries: the new version of a file made from a base file (another Variant's
// entry, or a file of the source folder) and the entry's own patch data.
#pragma once
#include "format/file_table.h"

namespace ferry::stub {

// Fills g_install.temporary_name with the patch entry's file: the base entry's file
// first (decoded from the payload or from its downloaded part and tested, or copied from
// the source folder), then the patch applied to it. `temporary` is the open temporary
// file; it is closed here. `part` is the entry's own downloaded part, open at its start,
// or INVALID_HANDLE_VALUE when its patch data is in the payload.
// Returns: true when the tested new file is under the temporary name; false with the
// install error set (none when cancelled).
bool ProducePatchedFile(const format::file_table::FileEntry& entry, void* temporary, void* part,
                        int progress_start, int progress_end);

// Applies the entry's patch data (read from `part`, the entry's downloaded part open at
// its start, or, when that is INVALID_HANDLE_VALUE, from the payload at the entry's
// payload offset) to the base file under `temporary_name`. The result is written to a
// file named with ".$AA" beside it, tested against the entry's size and checksum
// (AskOnDataError) and then renamed to `temporary_name`, replacing the base.
// Returns: true on success; false with the install error set (none when cancelled): the
// output file is deleted and the base stays under its temporary name.
bool ApplyPatch(const format::file_table::FileEntry& entry, const char* temporary_name,
                void* part, int progress_start, int progress_end);

}  // namespace ferry::stub
