/*
 * Runs the signing command on the finished installer and then parses that file again, so a tool
 * that reports success but spoils the Package still fails the build.
 */
#include "builder/sign.h"

#include <stdexcept>

#include "builder/host.h"
#include "builder/package_reader.h"

namespace ferry::builder {

void SignInstaller(const std::string& command, const std::filesystem::path& installer) {
  std::optional<int> status = RunShellCommand(command, installer);
  // An empty optional differs from 0 too, so a command that gave no exit code also fails here.
  if (status != 0) {
    throw std::runtime_error("--sign-command failed (" +
                             (status ? "exit code " + std::to_string(*status) : std::string("did not run to its end")) +
                             "): " + command + " " + installer.string());
  }
  try {
    ReadPackage(installer);
  } catch (const std::exception& e) {
    throw std::runtime_error("the signed installer no longer holds its Package whole: " + std::string(e.what()));
  }
}

}  // namespace ferry::builder
