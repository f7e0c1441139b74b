// The builder's system seam on Windows (see host.h). Debian's mingw-w64 compilers use
// the win32 thread model, which has no std::thread: workers are Win32 threads.
#include <windows.h>
#include <io.h>
#include <process.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "builder/host.h"

namespace ferry::builder {
namespace {

unsigned __stdcall RunWorker(void* worker) {
  (*static_cast<const std::function<void()>*>(worker))();
  return 0;
}

// The argument in double quotes for cmd.exe; a path holds no double quote.
std::string CmdQuoted(const std::string& text) {
  if (text.find('"') != std::string::npos) throw std::runtime_error("a path with a double quote: " + text);
  return "\"" + text + "\"";
}

}  // namespace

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

bool ErrorIsTerminal() { return _isatty(2); }

std::optional<int> RunShellCommand(const std::string& command, const std::string& argument) {
  // cmd.exe /c strips the first and last quote of a line that starts with one; the
  // outer pair keeps the command's own quotes.
  std::string line = "\"" + command + " " + CmdQuoted(argument) + "\"";
  int status = std::system(line.c_str());
  if (status == -1) return std::nullopt;
  return status;
}

}  // namespace ferry::builder
