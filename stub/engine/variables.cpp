/*
 * Replaces the "#...#" references in a text by their values. Expand cuts the source at its '#'
 * pairs, AppendReference looks each pair up in kVariables, and ReadValue fetches the value from
 * the active provider. The result grows in a heap buffer and CopyOut moves it to the caller at the
 * end, so the source is not overwritten while it is still being read. The provider override is
 * global and applies to every later expansion until it is reset.
 */
#include "engine/variables.h"

#include <cstring>

#include "common/memory.h"
#include "engine/paths.h"

namespace ferry::stub {
namespace {

// "%lu" without the C library's printf, which would add tens of kilobytes to the stub.
void FormatDecimal(uint32_t number, char* out) {
  // Enough for the largest uint32_t, 4294967295. Digits arrive lowest first, so 1203 is stored as
  // 3, 0, 2, 1 and written out backwards.
  char digits[10];
  int count = 0;
  // The test comes last so that 0 still yields one digit.
  do {
    digits[count++] = char('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
}

// Not owned: a provider set here must outlive its use.
VariableProvider* g_provider_override = nullptr;

constexpr size_t kValueSize = 260;

enum class Variable { kWindows, kSystem, kProgramFiles, kCommonFiles, kInstallDir, kSourceDir, kDate };

struct VariableName {
  const char* text;
  Variable variable;
};

// Compared in this order, ignoring case.
constexpr VariableName kVariables[] = {
    {"#Windows#", Variable::kWindows},       {"#System#", Variable::kSystem},
    {"#Program Files#", Variable::kProgramFiles}, {"#CommonFiles#", Variable::kCommonFiles},
    {"#InstallDir#", Variable::kInstallDir}, {"#SourceDir#", Variable::kSourceDir},
    {"#Date#", Variable::kDate},
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// `a` is a slice of the source without a NUL of its own, hence its length. The final test rejects
// a slice that is only the start of `b`, such as "#Date" against "#Date#".
bool SameIgnoringCase(const char* a, size_t a_length, const char* b) {
  size_t i = 0;
  for (; i < a_length; ++i) {
    if (b[i] == '\0' || Lower(a[i]) != Lower(b[i])) return false;
  }
  return b[i] == '\0';
}

// The working buffer: appends stop at kExpandLimit - 1 characters.
struct Work {
  // Allocated and freed by ExpandVariables, not by Work.
  char* text;
  size_t length = 0;

  void Append(const char* source, size_t count) {
    // `length` never passes kExpandLimit - 1, so this cannot wrap. At length 65490 there is room
    // for 9 more characters, and the rest of a longer piece is dropped.
    size_t room = kExpandLimit - 1 - length;
    if (count > room) count = room;
    std::memcpy(text + length, source, count);
    length += count;
  }
  void Append(const char* source) { Append(source, std::strlen(source)); }
};

// Writes the value of `variable` into `value`; false keeps the reference as written.
bool ReadValue(Variable variable, char* value) {
  VariableProvider& provider = ActiveVariableProvider();
  value[0] = '\0';
  switch (variable) {
    case Variable::kWindows: provider.WindowsFolder(value, kValueSize); break;
    case Variable::kSystem: provider.SystemFolder(value, kValueSize); break;
    case Variable::kProgramFiles: return provider.ProgramFilesFolder(value, kValueSize);
    case Variable::kCommonFiles: return provider.CommonFilesFolder(value, kValueSize);
    case Variable::kInstallDir: provider.InstallFolder(value, kValueSize); break;
    case Variable::kSourceDir: {
      provider.SourcePath(value, kValueSize);
      // The path names a file, so "D:\disk\setup.exe" becomes "D:\disk".
      char* cut = const_cast<char*>(LastBackslash(value));
      if (cut != nullptr) *cut = '\0';
      break;
    }
    case Variable::kDate:
      FormatDecimal(provider.LocalDate(), value);
      break;
  }
  value[kValueSize - 1] = '\0';
  return true;
}

// Appends the expansion of the reference [first, first + length), both '#' included.
void AppendReference(Work& work, const char* reference, size_t length) {
  for (const VariableName& name : kVariables) {
    if (!SameIgnoringCase(reference, length, name.text)) continue;
    char value[kValueSize];
    if (!ReadValue(name.variable, value)) {
      work.Append(reference, length);
      return;
    }
    // The text after a reference usually brings its own backslash: "#Windows#\x" with the value
    // "C:\Windows\" must not end up with two.
    if (value[0] != '\0') StripTrailingBackslash(value);
    work.Append(value);
    return;
  }
  // Not a variable: the reference is removed.
}

// "a#Date#b" appends "a", the value, then "b". Any two '#' form a pair, so "A#1 and #2" loses "#1
// and #" and gives "A2". Values are not scanned again, so a '#' inside one stays as it is.
void Expand(Work& work, const char* source) {
  const char* p = source;
  for (;;) {
    const char* first = std::strchr(p, '#');
    if (first == nullptr) break;
    work.Append(p, size_t(first - p));
    const char* second = std::strchr(first + 1, '#');
    if (second == nullptr) {
      p = first;  // a lone '#' and the rest stay as written
      break;
    }
    AppendReference(work, first, size_t(second - first + 1));
    p = second + 1;
  }
  work.Append(p);
  work.text[work.length] = '\0';
}

// Returns the full length even when the copy is cut: "abcdef" with size 4 writes "abc" and returns
// 6. memmove is needed because `text` may be the destination itself when ExpandVariables falls
// back to the source.
size_t CopyOut(char* destination, size_t size, const char* text, size_t length) {
  if (destination != nullptr && size != 0) {
    size_t count = length < size - 1 ? length : size - 1;
    std::memmove(destination, text, count);
    destination[count] = '\0';
  }
  return length;
}

}  // namespace

VariableProvider& ActiveVariableProvider() {
  return g_provider_override != nullptr ? *g_provider_override : PlatformVariableProvider();
}

void SetVariableProvider(VariableProvider* provider) { g_provider_override = provider; }

size_t ExpandVariables(char* destination, const char* source, size_t size) {
  Work work;
  // Without memory the text passes through with its references unexpanded.
  if (!AllocateZeroed(kExpandLimit, &work.text)) return CopyOut(destination, size, source, std::strlen(source));
  Expand(work, source);
  size_t length = CopyOut(destination, size, work.text, work.length);
  Free(&work.text);
  return length;
}

// Needs room for the backslash and the NUL: "C:\Apps" has 7 characters and takes a capacity of 9.
// An empty path stays empty instead of becoming the root "\".
void AddTrailingBackslash(char* path, size_t capacity) {
  size_t length = std::strlen(path);
  if (length == 0 || path[length - 1] == '\\' || length + 2 > capacity) return;
  path[length] = '\\';
  path[length + 1] = '\0';
}

void StripTrailingBackslash(char* path) {
  size_t length = std::strlen(path);
  // Three characters or fewer stay whole, because "C:\" is a root while "C:" means the current
  // folder on that drive.
  if (length > 3 && path[length - 1] == '\\') path[length - 1] = '\0';
}

}  // namespace ferry::stub
