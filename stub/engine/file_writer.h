// Writing one FileTable entry: never over the destination directly. The new content is
// produced in a temporary file beside the destination, tested against the entry's size
// and checksum, stamped with its file times, and then moved into place; a destination
// in use is compared with the new content and, when it differs, replaced at the next
// restart of Windows.
#pragma once
#include <cstdint>

#include "format/file_table.h"

namespace ferry::stub {

// Writes `entry` to g_install.destination (its folders exist). The entry's install
// result is set; g_install.temporary_name names a temporary file left behind, which the
// caller deletes after CloseTemporaryFile.
// Returns: true when the file is in place or scheduled for the next restart; false when
// the loop must stop (the install error code is set, or the installation was cancelled).
bool WriteEntryFile(const format::file_table::FileEntry& entry, int progress_start,
                   int progress_end);

// Replaces the destination with the temporary file and sets the install result (23,
// 25, or 500 when the destination is in use and differs).
// Returns: false only when the final rename failed (install error 19 with the
// destination as detail).
bool PutIntoPlace(const format::file_table::FileEntry& entry);

// Closes the temporary file when it is still open from writing.
void CloseTemporaryFile();

// Returns: true when `path` exists and cannot be opened for reading and writing
// (read-only files are tested with the attribute cleared for a moment).
bool IsFileInUse(const char* path);

// Copies the source folder's file `relative_name` to `temporary_name`.
// Returns: false with install error 1000 (the system error, the relative name as
// detail) on failure.
bool CopyFromSourceFolder(const char* temporary_name, const char* relative_name);

// The version and language test against the installed file at `destination`. Silent
// runs never ask. Returns: true to install, false to leave the installed file alone.
bool CheckVersion(const format::file_table::FileEntry& entry, const char* destination);

// A written file differs from its FileTable entry. Returns: true to keep it (the /R
// switch, or the user's Yes to MessageId 7.32); otherwise false with install error 21
// and the destination.
bool AskOnDataError();

}  // namespace ferry::stub
