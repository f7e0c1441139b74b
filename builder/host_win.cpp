// The builder's system seam on Windows (see host.h). Debian's mingw-w64 compilers use
// the win32 thread model, which has no std::thread: workers are Win32 threads.
#include <windows.h>
#include <shellapi.h>
#include <io.h>
#include <process.h>

#include <cstdlib>
#include <vector>

#include "builder/host.h"

namespace ferry::builder {
namespace {

unsigned __stdcall RunWorker(void* worker) {
  (*static_cast<const std::function<void()>*>(worker))();
  return 0;
}

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return "";
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 1; args && i < count; ++i) out.push_back(Utf8(args[i]));
  LocalFree(args);
  return out;
}

std::filesystem::path ExecutableFolder() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    if (n == 0) return ".";
    if (n < name.size()) return std::filesystem::path(std::wstring(name.data(), n)).parent_path();
    name.resize(name.size() * 2);
  }
}

unsigned CoreCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors ? unsigned(info.dwNumberOfProcessors) : 1u;
}

void RunOnThreads(unsigned count, const std::function<void()>& worker) {
  std::vector<HANDLE> pool;
  void* context = const_cast<std::function<void()>*>(&worker);
  for (unsigned t = 1; t < count; ++t) {
    auto h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunWorker, context, 0, nullptr));
    if (h) pool.push_back(h);  // a thread that cannot start leaves its share to the others
  }
  worker();
  for (HANDLE h : pool) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
}

void YieldThread() { SwitchToThread(); }

bool ErrorIsTerminal() { return _isatty(2); }

std::optional<int> RunShellCommand(const std::string& command, const std::filesystem::path& argument) {
  // A path holds no double quote on Windows. cmd.exe /c strips the first and the last
  // quote of a line that starts with one; the outer pair keeps the command's own quotes.
  std::wstring line = L"\"" + Wide(command) + L" \"" + argument.wstring() + L"\"\"";
  int status = _wsystem(line.c_str());
  if (status == -1) return std::nullopt;
  return status;
}

std::optional<std::string> ToCodePage(const std::string& utf8, uint32_t code_page) {
  if (utf8.empty()) return std::string();
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), n);
  // No best fit: a character the code page lacks is reported, not replaced by a look-alike.
  BOOL used_default = FALSE;
  int size = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0,
                                 nullptr, &used_default);
  if (size <= 0 || used_default) return std::nullopt;
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), size, nullptr,
                      &used_default);
  if (used_default) return std::nullopt;
  return out;
}

std::optional<std::string> FromCodePage(const std::string& text, uint32_t code_page) {
  if (text.empty()) return std::string();
  int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), n);
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace ferry::builder
