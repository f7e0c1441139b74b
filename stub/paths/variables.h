// Variable expansion ("#Windows#", "#InstallDir#", ...). The expander reads variable
// values through a provider, so its logic is portable and table-tested; the Windows
// provider lives in variables_win.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::stub {

// Size of the expander's working buffer: an expansion keeps at most kExpandLimit - 1
// characters. Also the size a measuring call passes.
inline constexpr size_t kExpandLimit = 65500;

// Supplies variable values. Each call writes a NUL-terminated value of at most
// capacity-1 characters into `out` and returns false when the value cannot be read
// (only "#Program Files#", "#CommonFiles#" and "#User Programs#" can fail: the reference
// then stays as written; a false from any other call yields an empty value). In a
// per-user run the program folders are the user's own: "#Program Files#" is
// "#User Programs#" and "#CommonFiles#" its "Common" folder. `view64` asks for 64-bit
// Windows' own folders (a 64-bit product's "#System#", "#Program Files#" and
// "#CommonFiles#"); without it, the folders of 32-bit programs ("... (x86)").
class VariableProvider {
 public:
  virtual ~VariableProvider() = default;
  virtual bool WindowsFolder(char* out, size_t capacity) = 0;
  virtual bool SystemFolder(char* out, size_t capacity, bool view64) = 0;
  virtual bool ProgramFilesFolder(char* out, size_t capacity, bool view64) = 0;
  virtual bool CommonFilesFolder(char* out, size_t capacity, bool view64) = 0;
  virtual bool UserProgramsFolder(char* out, size_t capacity) = 0;  // %LOCALAPPDATA%\Programs
  virtual bool InstallFolder(char* out, size_t capacity) = 0;
  virtual bool SourcePath(char* out, size_t capacity) = 0;  // the whole source path
  virtual uint32_t LocalDate() = 0;  // year * 10000 + month * 100 + day
};

// Returns: the provider used by ExpandVariables: the one a test set, else the
// platform's.
VariableProvider& ActiveVariableProvider();
void SetVariableProvider(VariableProvider* provider);  // null restores the platform's

// Defined by the platform layer (variables_win.cpp) and, in native builds, by whoever
// links the portable library (the unit tests supply a fake).
VariableProvider& PlatformVariableProvider();

// When `destination` is not null and `size` is not 0, writes the expansion of `source`
// cut to size-1 characters and a NUL. `destination` may be `source` (expansion in
// place). Never fails: when the working buffer cannot be allocated, `source` is copied
// as is.
// Returns: the length of the whole expansion (at most kExpandLimit - 1).
size_t ExpandVariables(char* destination, const char* source, size_t size);

}  // namespace ferry::stub
