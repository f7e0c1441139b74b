// The version-information functions, taken from the system folder's VERSION.DLL at
// first use. VERSION.DLL is not one of the DLLs Windows always loads from the system
// folder, so importing it would let a planted copy beside setup.exe run first.
#pragma once
#include <windows.h>

namespace ferry::stub {

// Returns: what the Windows function returns, or 0 (FALSE) when the library or the
// function is not available.
DWORD VersionInfoSize(const char* path, DWORD* handle);
BOOL VersionInfo(const char* path, DWORD handle, DWORD size, void* block);
BOOL VersionQueryValue(const void* block, const char* sub_block, void** buffer, UINT* length);
DWORD VersionFindFile(DWORD flags, const char* file_name, const char* windows_folder,
                      const char* application_folder, char* current_folder,
                      UINT* current_length, char* destination_folder,
                      UINT* destination_length);

}  // namespace ferry::stub
