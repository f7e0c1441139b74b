#include "builder/sign.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include "builder/package_reader.h"

namespace ferry::builder {
namespace {

// The path in single quotes for sh, each quote in it written as '\''.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

void SignInstaller(const std::string& command, const std::filesystem::path& installer) {
  std::string line = command + " " + ShellQuoted(installer.string());
  int status = std::system(line.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("--sign-command failed (" +
                             (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                : std::string("did not run to its end")) +
                             "): " + line);
  }
  try {
    ReadPackage(installer);
  } catch (const std::exception& e) {
    throw std::runtime_error("the signed installer no longer holds its Package whole: " + std::string(e.what()));
  }
}

}  // namespace ferry::builder
