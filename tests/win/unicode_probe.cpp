// Reads back, through Windows' wide-character functions, what an installer wrote with
// names outside the system's code page, and prints it in UTF-8, for
// tests/e2e/test_utf8_install.py. Arguments are read from the wide command line.
//
//   unicode_probe value ROOT KEY NAME   the registry value (REG_SZ) as "value=TEXT", or
//                                       "value-missing"; ROOT is HKLM or HKCU, with
//                                       "32" after it for the 32-bit view (HKLM32)
//   unicode_probe link PATH             the shell link through IShellLinkW: "loaded=yes",
//                                       "target=..." (from its item list, as the shell
//                                       opens it), "arguments=...", or "loaded=no"
//   unicode_probe acp                   this probe's ANSI code page: "acp=N"
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

void PrintUtf8(const char* name, const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? size_t(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  std::printf("%s=%s\n", name, out.c_str());
}

int Value(const std::wstring& root, const wchar_t* key, const wchar_t* name) {
  HKEY base = root.rfind(L"HKCU", 0) == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  REGSAM view = root.size() > 4 && root.substr(4) == L"32" ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(base, key, 0, KEY_READ | view, &opened) != ERROR_SUCCESS) {
    std::printf("value-missing\n");
    return 0;
  }
  wchar_t data[2048] = {};
  DWORD size = sizeof data - sizeof(wchar_t), type = 0;
  LONG result = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(opened);
  if (result != ERROR_SUCCESS || type != REG_SZ) {
    std::printf("value-missing\n");
    return 0;
  }
  PrintUtf8("value", data);
  return 0;
}

int Link(const wchar_t* path) {
  if (FAILED(CoInitialize(nullptr))) return 2;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(hr)) hr = file->Load(path, STGM_READ);
  std::printf("loaded=%s\n", SUCCEEDED(hr) ? "yes" : "no");
  if (SUCCEEDED(hr)) {
    // The target as the shell opens it: the link's item list, whose names are wide.
    wchar_t text[MAX_PATH * 2] = {};
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(link->GetIDList(&items)) && items) {
      SHGetPathFromIDListW(items, text);
      CoTaskMemFree(items);
    }
    PrintUtf8("target", text);
    text[0] = L'\0';
    link->GetArguments(text, MAX_PATH * 2);
    PrintUtf8("arguments", text);
  }
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  return 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return 2;
  std::wstring command = count > 1 ? args[1] : L"";
  int result = 2;
  if (command == L"value" && count == 5) result = Value(args[2], args[3], args[4]);
  if (command == L"link" && count == 3) result = Link(args[2]);
  if (command == L"acp") {
    std::printf("acp=%u\n", GetACP());
    result = 0;
  }
  std::fflush(stdout);
  LocalFree(args);
  return result;
}
