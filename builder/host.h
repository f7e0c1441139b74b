// What the builder asks of the system it runs on, where Linux and Windows differ: the
// files below have a _posix.cpp and a _win.cpp each, and builder/CMakeLists.txt compiles
// the pair of the system it builds for. Everything else in builder/ is shared.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builder/io.h"

namespace ferry::builder {

// The program's arguments after its name, in UTF-8 (as std::filesystem reads narrow
// strings on Windows, and as manifests are written). On Windows they are read from the
// wide command line: the ANSI `argv` would lose every character outside its code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The folder of the running ferry executable ("." when it cannot be found).
std::filesystem::path ExecutableFolder();

// The number of cores, at least 1.
unsigned CoreCount();

// Runs `worker` on `count` threads at once, the calling thread among them, and returns
// once every one has returned. `worker` must not throw.
void RunOnThreads(unsigned count, const std::function<void()>& worker);

// Lets another thread run before this one goes on (a wait that checks again).
void YieldThread();

// True when standard error is a terminal (progress lines go there only then).
bool ErrorIsTerminal();

// Runs `command` (UTF-8) through the system's shell (sh, or cmd.exe on Windows) with
// `argument` appended, quoted for that shell. Returns the exit code, or nullopt when the
// command did not run to its end (it could not start, or a signal ended it).
std::optional<int> RunShellCommand(const std::string& command, const std::filesystem::path& argument);

// `utf8` written in the Windows ANSI code page `code_page` (1252, 932, ...), or nullopt
// when a character of it has no exact form there: no look-alike stands in ("ü" never
// becomes "u", "ẞ" never "?"). `utf8` is valid UTF-8.
std::optional<std::string> ToCodePage(const std::string& utf8, uint32_t code_page);

// `text`, written in the ANSI code page `code_page`, in UTF-8; nullopt when it holds a
// byte sequence that the code page does not define.
std::optional<std::string> FromCodePage(const std::string& text, uint32_t code_page);

}  // namespace ferry::builder
