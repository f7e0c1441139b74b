// Variable expansion ("#Windows#", "#InstallDir#", ...) and the path helpers the
// engine shares. The expander reads variable values through a provider, so its logic
// is portable and table-tested; the Windows provider lives in variables_win.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::stub {

inline constexpr size_t kExpandLimit = 65500;

// Supplies variable values. Each call writes a NUL-terminated value of at most
// capacity-1 characters into `out` and returns false when the value cannot be read
// (only "#Program Files#" and "#CommonFiles#" can fail: the reference then stays as
// written).
class VariableProvider {
 public:
  virtual ~VariableProvider() = default;
  virtual bool WindowsFolder(char* out, size_t capacity) = 0;
  virtual bool SystemFolder(char* out, size_t capacity) = 0;
  virtual bool ProgramFilesFolder(char* out, size_t capacity) = 0;
  virtual bool CommonFilesFolder(char* out, size_t capacity) = 0;
  virtual bool InstallFolder(char* out, size_t capacity) = 0;
  virtual bool SourcePath(char* out, size_t capacity) = 0;  // the whole source path
  virtual uint32_t LocalDate() = 0;  // year * 10000 + month * 100 + day
};

// The provider used by ExpandVariables; the Windows one unless a test set another.
VariableProvider& ActiveVariableProvider();
void SetVariableProvider(VariableProvider* provider);  // null restores the default

// Returns the length of the whole expansion of `source`. When `destination` is not null
// and `size` is not 0, writes the expansion cut to size-1 characters and a NUL.
// `destination` may be `source` (expansion in place).
size_t ExpandVariables(char* destination, const char* source, size_t size);

void AddTrailingBackslash(char* path, size_t capacity);
void StripTrailingBackslash(char* path);

}  // namespace ferry::stub
