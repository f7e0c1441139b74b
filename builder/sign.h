// Signing a written installer with the vendor's own signing tool.
#pragma once
#include <filesystem>
#include <string>

namespace ferry::builder {

// Runs `command` through the shell with the installer's path appended (quoted), as
// `signtool sign ... setup.exe` or a script around osslsigncode would be run, then reads
// the installer back: the signature the tool appends must leave the Package whole.
// Throws: std::runtime_error when the command fails or the signed file no longer holds
// a complete Package.
void SignInstaller(const std::string& command, const std::filesystem::path& installer);

}  // namespace ferry::builder
