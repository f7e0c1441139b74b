// Renaming a file through the handle it was written with. On Windows NT this is one
// call on the open handle (ntdll's NtSetInformationFile); closing the file and renaming
// it by name (MoveFileA) opens it once more. Windows 9x has no such call.
#pragma once
#include <windows.h>

namespace ferry::stub {

// CreateFileForWrite's file (GENERIC_WRITE, no sharing, CREATE_ALWAYS), with the DELETE
// access a rename through the handle needs where the system offers that rename.
// Returns: the handle, or INVALID_HANDLE_VALUE.
HANDLE CreateFileForWriteAndRename(const char* path);

// Renames the file open as `file` (from CreateFileForWriteAndRename) to `new_path` on the
// same volume; an existing file of that name is never replaced.
// Returns: false when the system has no such call or refused; the file keeps its name.
bool RenameOpenFile(HANDLE file, const char* new_path);

}  // namespace ferry::stub
