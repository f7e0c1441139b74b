#include "common/rename_win.h"

#include <cstddef>
#include <cstring>

#include "common/file_win.h"
#include "common/state.h"
#include "common/system_library_win.h"
#include "common/test_seams_win.h"

namespace ferry::stub {

namespace {

// ntdll's calls for renaming an open file, looked up once.
struct OpenFileRename {
  bool looked_up = false;
  bool available = false;  // Windows NT: all three were found
  void* calls[3] = {};
};

OpenFileRename g_open_file_rename;


struct NtUnicodeString {
  USHORT length;  // bytes, without a terminator
  USHORT maximum_length;
  WCHAR* buffer;
};

struct NtIoStatus {
  void* status_or_pointer;
  ULONG_PTR information;
};

// FILE_RENAME_INFORMATION: ReplaceIfExists, RootDirectory, FileNameLength, FileName.
struct NtRenameInformation {
  BOOLEAN replace_if_exists;
  HANDLE root_directory;
  ULONG file_name_length;
  WCHAR file_name[1];
};

constexpr int kFileRenameInformation = 10;

using SetInformationFileFn = LONG(WINAPI*)(HANDLE, NtIoStatus*, void*, ULONG, int);
using DosPathToNtPathFn = BOOLEAN(WINAPI*)(const WCHAR*, NtUnicodeString*, WCHAR**, void*);
using FreeUnicodeStringFn = void(WINAPI*)(NtUnicodeString*);

struct NtRenameCalls {
  SetInformationFileFn set_information_file;
  DosPathToNtPathFn dos_path_to_nt_path;
  FreeUnicodeStringFn free_unicode_string;
};

// ntdll is loaded in every Windows NT process; Windows 9x has none of these exports.
// Returns: false when the system cannot rename an open file; `calls` is then unset.
bool FindRenameCalls(NtRenameCalls* calls) {
  OpenFileRename& state = g_open_file_rename;
  if (!state.looked_up) {
    state.looked_up = true;
    static const char* const kNames[] = {"NtSetInformationFile", "RtlDosPathNameToNtPathName_U",
                                         "RtlFreeUnicodeString"};
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    state.available = ntdll && FindProcedures(ntdll, kNames, 3, state.calls);
  }
  static_assert(sizeof *calls == sizeof state.calls);
  if (state.available) std::memcpy(calls, state.calls, sizeof *calls);
  return state.available;
}

// Room for a destination path as an NT path ("\\??\\UNC\\" and the path), in bytes.
constexpr size_t kNtPathBytes = (kDestinationPath + 8) * sizeof(WCHAR);

}  // namespace

HANDLE CreateFileForWriteAndRename(const char* path) {
  if (AccessDeniedForTest("file")) return INVALID_HANDLE_VALUE;
  NtRenameCalls calls;
  if (!FindRenameCalls(&calls)) return CreateFileForWrite(path);
  return CreateFileA(path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool RenameOpenFile(HANDLE file, const char* new_path) {
  NtRenameCalls calls;
  WCHAR wide[kDestinationPath];
  if (!FindRenameCalls(&calls) ||
      MultiByteToWideChar(CP_ACP, 0, new_path, -1, wide, int(kDestinationPath)) <= 0) {
    return false;
  }
  NtUnicodeString nt_path{};
  if (!calls.dos_path_to_nt_path(wide, &nt_path, nullptr, nullptr)) return false;
  union {
    NtRenameInformation info;
    uint8_t bytes[offsetof(NtRenameInformation, file_name) + kNtPathBytes];
  } request;
  bool renamed = false;
  if (nt_path.length <= kNtPathBytes) {
    request.info.replace_if_exists = FALSE;
    request.info.root_directory = nullptr;
    request.info.file_name_length = nt_path.length;
    std::memcpy(request.info.file_name, nt_path.buffer, nt_path.length);
    NtIoStatus status{};
    ULONG size = ULONG(offsetof(NtRenameInformation, file_name) + nt_path.length);
    renamed = calls.set_information_file(file, &status, &request, size, kFileRenameInformation) >= 0;
  }
  calls.free_unicode_string(&nt_path);
  return renamed;
}

}  // namespace ferry::stub
