// The builder's system seam on Linux (see host.h).
#include <iconv.h>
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

namespace {

// `text` converted from `from` to `to` by iconv, exactly; nullopt when it cannot be.
std::optional<std::string> Converted(const std::string& text, const std::string& from, const std::string& to) {
  iconv_t converter = iconv_open(to.c_str(), from.c_str());
  if (converter == iconv_t(-1)) return std::nullopt;
  std::string out(text.size() * 3 + 4, '\0');  // UTF-8 takes at most 3 bytes per ANSI byte
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* at = out.data();
  size_t out_left = out.size();
  size_t done = iconv(converter, &in, &in_left, &at, &out_left);
  bool exact = done == 0 && in_left == 0 && iconv(converter, nullptr, nullptr, &at, &out_left) == 0;
  iconv_close(converter);
  if (!exact) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

// glibc's converters map exactly, with no best fit unless asked (//TRANSLIT).
std::optional<std::string> ToCodePage(const std::string& utf8, uint32_t code_page) {
  return Converted(utf8, "UTF-8", "CP" + std::to_string(code_page));
}

std::optional<std::string> FromCodePage(const std::string& text, uint32_t code_page) {
  return Converted(text, "CP" + std::to_string(code_page), "UTF-8");
}

}  // namespace ferry::builder
