#include "common/self_registration_win.h"

#include <windows.h>

#include "common/handles_win.h"
#include "common/process_win.h"
#include "common/system_library_win.h"
#include "common/text.h"

namespace ferry::stub {
namespace {

// 64-bit Windows' own regsvr32.
void RegisterThroughSystemTool(const char* path, bool register_it) {
  char tool[kPath];
  if (!NativeSystemFolder(tool, kPath)) return;
  AppendText(tool, kPath, "\\regsvr32.exe");
  char arguments[kPath + 16];
  const char* parts[] = {register_it ? "/s \"" : "/s /u \"", path, "\""};
  if (!JoinText(arguments, sizeof arguments, parts, 3)) return;
  RunAndWait(tool, arguments);
}

}  // namespace

void CallSelfRegistration(const char* path, bool register_it) {
  // The DLLs a product DLL imports are searched in its own folder, then the system
  // folder: LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 where these
  // flags exist (with SetDefaultDllDirectories). Never the installer's own folder, which
  // LOAD_LIBRARY_SEARCH_DEFAULT_DIRS would add: a download folder can hold planted DLLs.
  // Older systems take the folder of the DLL's full path first instead.
  constexpr DWORD kSearchDllFolder = 0x00000100 | 0x00000800;
  DWORD flags = LoadedSystemProcedure("kernel32.dll", "SetDefaultDllDirectories")
                    ? kSearchDllFolder
                    : LOAD_WITH_ALTERED_SEARCH_PATH;
  UniqueModule module(LoadLibraryExA(path, nullptr, flags));
  // A 64-bit DLL does not load into this 32-bit process: Windows says so by its format.
  if (!module && GetLastError() == ERROR_BAD_EXE_FORMAT) RegisterThroughSystemTool(path, register_it);
  if (!module) return;
  // Declared WINAPI: the export is __stdcall, and on i686 a caller that disagrees
  // corrupts its own stack.
  using EntryPoint = HRESULT(WINAPI*)();
  auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(
      GetProcAddress(module.get(), register_it ? "DllRegisterServer" : "DllUnregisterServer")));
  if (entry) entry();
}

}  // namespace ferry::stub
