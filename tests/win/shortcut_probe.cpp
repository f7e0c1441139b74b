// Reads shell links back through the shell's own link object and prints what each
// holds, for tests/e2e/test_shortcuts.py:
//
//   shortcut_probe LINK...        per LINK (numbered from 1): N.loaded, N.target,
//                                 N.arguments, N.workdir, N.icon, N.icon_index as
//                                 "name=value" lines
//   shortcut_probe folder CSIDL   the shell folder's path: "folder=PATH"
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Opens each link file through the shell's COM object and prints its fields; main keeps COM
// initialised around all the calls. In Probe, hr carries the first failure past the remaining
// steps, so a link that cannot be loaded prints just its "loaded=no" line. Both pointers start
// null, and only the interfaces actually obtained are released.
void Probe(int n, const char* path) {
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  WCHAR wide[MAX_PATH];
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) hr = file->Load(wide, STGM_READ);
  std::printf("%d.loaded=%s\n", n, SUCCEEDED(hr) ? "yes" : "no");
  if (SUCCEEDED(hr)) {
    char text[MAX_PATH * 2];
    int index = -1;
    // Emptied before each call, so a getter that writes nothing prints a blank and not the
    // previous field.
    text[0] = '\0';
    // SLGP_RAWPATH returns the path as stored, with environment variables unexpanded.
    link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
    std::printf("%d.target=%s\n", n, text);
    text[0] = '\0';
    link->GetArguments(text, sizeof text);
    std::printf("%d.arguments=%s\n", n, text);
    text[0] = '\0';
    link->GetWorkingDirectory(text, sizeof text);
    std::printf("%d.workdir=%s\n", n, text);
    text[0] = '\0';
    link->GetIconLocation(text, sizeof text, &index);
    std::printf("%d.icon=%s\n%d.icon_index=%d\n", n, text, n, index);
  }
  if (file) file->Release();
  if (link) link->Release();
}

}  // namespace

int main(int argc, char** argv) {
  if (FAILED(CoInitialize(nullptr))) return 2;
  if (argc == 3 && std::strcmp(argv[1], "folder") == 0) {
    char path[MAX_PATH] = "";
    LPITEMIDLIST list = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, std::atoi(argv[2]), &list)) && list) {
      SHGetPathFromIDListA(list, path);
      // The shell allocated the list and the caller has to free it.
      CoTaskMemFree(list);
    }
    std::printf("folder=%s\n", path);
    std::fflush(stdout);
    CoUninitialize();
    // An empty path, from a failed lookup or a folder without a file system path, gives exit code
    // 1.
    return path[0] ? 0 : 1;
  }
  for (int i = 1; i < argc; ++i) Probe(i, argv[i]);
  std::fflush(stdout);
  CoUninitialize();
  return 0;
}
