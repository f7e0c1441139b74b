// The builder's system seam on Linux (see host.h).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "builder/host.h"

namespace ferry::builder {
namespace {

// The text in single quotes for sh, each quote in it written as '\''.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(".") : self.parent_path();
}

unsigned CoreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void RunOnThreads(unsigned count, const std::function<void()>& worker) {
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < count; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
}

void YieldThread() { std::this_thread::yield(); }

bool ErrorIsTerminal() { return isatty(2); }

std::optional<int> RunShellCommand(const std::string& command, const std::filesystem::path& argument) {
  int status = std::system((command + " " + ShellQuoted(argument.string())).c_str());
  if (status == -1 || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace ferry::builder
