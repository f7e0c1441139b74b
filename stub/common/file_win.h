// File primitives over Win32 file handles, with the status codes of common/status.h.
// Handles are owned by UniqueFile (common/handles_win.h).
// Every failing Win32 call is followed by GetLastError, whose value is not used.
#pragma once
#include <windows.h>

#include <cstdint>

#include "common/status.h"

namespace ferry::stub {

// Always OPEN_EXISTING. Returns: the handle, or INVALID_HANDLE_VALUE.
HANDLE OpenFileForMode(const char* path, FileMode mode);
// GENERIC_WRITE, no sharing, CREATE_ALWAYS. Returns: the handle, or INVALID_HANDLE_VALUE.
HANDLE CreateFileForWrite(const char* path);
// Returns: kOk when every byte was read, kReadFailed otherwise.
FileStatus ReadFromFile(HANDLE file, void* buffer, uint32_t count);
// Returns: kOk, kWriteFailed (the call failed) or kWriteShort.
FileStatus WriteToFile(HANDLE file, const void* buffer, uint32_t count);
// Returns: true when `path` exists and can be opened for reading.
bool OpensForReading(const char* path);
uint32_t TellFile(HANDLE file);
uint32_t SeekFromStart(HANDLE file, uint32_t distance);
uint32_t SeekFromCurrent(HANDLE file, int32_t distance);
uint32_t SeekFromEnd(HANDLE file, int32_t distance);
// Remembers the position, seeks to the end and back; returns the end position.
uint32_t FileSizeOf(HANDLE file);
// "<private folder>\<prefix><number><suffix>" into `out` (kPath bytes), in the run's
// private temporary folder (PrivateTempFolder).
// Returns: false when that folder cannot be made or the name does not fit.
bool NumberedTempName(char* out, const char* prefix, unsigned number, const char* suffix);

// The run's own folder in the temporary folder, "ferry<n>", made on first use with a
// new name (CreateDirectory fails on anything that exists: a planted folder, link or
// junction is never used) and, on NT, an access list that lets in SYSTEM, the
// Administrators and the user who made it alone. An elevated installer or one that SYSTEM
// runs (whose temporary folder every user may write to) thus runs and loads nothing
// another user could have swapped. `out`: kPath bytes, with a trailing backslash.
bool PrivateTempFolder(char* out);

// Removes the private folder when it is empty (at the end of the run).
// Returns: true when none is left (none was made, or it went).
bool RemovePrivateTempFolder();
}  // namespace ferry::stub
