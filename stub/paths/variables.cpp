/*
 * Expands "#Name#" references by pairing '#' characters, looking each pair up in a table and
 * asking the active provider for the value. The result is built in a separate heap buffer and
 * copied to the caller at the end, so the destination may be the source. Inserted values are not
 * scanned again: a '#' inside a folder name stays as it is.
 */
#include "paths/variables.h"

#include <cstring>

#include "common/memory.h"
#include "common/state.h"
#include "common/text.h"

namespace ferry::stub {
namespace {

VariableProvider* g_provider_override = nullptr;


enum class Variable {
  kWindows, kSystem, kProgramFiles, kCommonFiles, kProgramFiles32, kCommonFiles32, kUserPrograms,
  kInstallDir, kSourceDir, kDate
};

struct VariableName {
  const char* text;
  Variable variable;
};

// Compared in this order, ignoring case.
constexpr VariableName kVariables[] = {
    {"#Windows#", Variable::kWindows},       {"#System#", Variable::kSystem},
    {"#Program Files#", Variable::kProgramFiles}, {"#CommonFiles#", Variable::kCommonFiles},
    {"#Program Files (x86)#", Variable::kProgramFiles32},
    {"#CommonFiles (x86)#", Variable::kCommonFiles32},
    {"#User Programs#", Variable::kUserPrograms},
    {"#InstallDir#", Variable::kInstallDir}, {"#SourceDir#", Variable::kSourceDir},
    {"#Date#", Variable::kDate},
};

// The working buffer: appends stop at kExpandLimit - 1 characters.
struct Work {
  char* text;
  size_t length = 0;

  void Append(const char* source, size_t count) {
    // length never passes kExpandLimit - 1, so this subtraction cannot wrap and one byte stays
    // free for the NUL that Expand writes.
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
  bool view64 = g_startup.view64;
  // Cases that break ignore the provider's result, so a value it leaves unwritten expands to
  // nothing.
  value[0] = '\0';
  switch (variable) {
    case Variable::kWindows: provider.WindowsFolder(value, kPath); break;
    case Variable::kSystem: provider.SystemFolder(value, kPath, view64); break;
    case Variable::kProgramFiles: return provider.ProgramFilesFolder(value, kPath, view64);
    case Variable::kCommonFiles: return provider.CommonFilesFolder(value, kPath, view64);
    case Variable::kProgramFiles32: return provider.ProgramFilesFolder(value, kPath, false);
    case Variable::kCommonFiles32: return provider.CommonFilesFolder(value, kPath, false);
    case Variable::kUserPrograms: return provider.UserProgramsFolder(value, kPath);
    case Variable::kInstallDir: provider.InstallFolder(value, kPath); break;
    case Variable::kSourceDir: {
      provider.SourcePath(value, kPath);
      // Cuts the file name off: "D:\kit\setup.exe" gives "D:\kit".
      char* cut = const_cast<char*>(LastBackslash(value));
      if (cut != nullptr) *cut = '\0';
      break;
    }
    case Variable::kDate:
      FormatDecimal(value, kPath, provider.LocalDate(), 1);
      break;
  }
  value[kPath - 1] = '\0';
  return true;
}

// Appends the expansion of the reference [first, first + length), both '#' included.
void AppendReference(Work& work, const char* reference, size_t length) {
  for (const VariableName& name : kVariables) {
    if (!PrefixEqualsIgnoringCase(reference, length, name.text)) continue;
    char value[kPath];
    if (!ReadValue(name.variable, value)) {
      work.Append(reference, length);
      return;
    }
    // Without its trailing backslash a value joins a following "\app" with a single separator; an
    // empty value has nothing to strip.
    if (value[0] != '\0') StripTrailingBackslash(value);
    work.Append(value);
    return;
  }
  // Not a variable: the reference is removed.
}

// With 20250314 as the date, "A#Date#B#C" appends "A", the date and "B", then finds no partner for
// the last '#' and appends "#C", giving "A20250314B#C".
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

// Returns the uncut length: "abcdef" with size 4 writes "abc" and returns 6, so a result of size
// or more tells the caller the text was cut.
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

// Only the pointer is kept: the provider must outlive its use here, and the next reference
// expanded already reads from it.
void SetVariableProvider(VariableProvider* provider) { g_provider_override = provider; }

size_t ExpandVariables(char* destination, const char* source, size_t size) {
  HeapBlock<char> text;
  if (!text.AllocateZeroed(kExpandLimit)) {
    // Destination and source may be the same memory here, which CopyOut's memmove allows.
    return CopyOut(destination, size, source, std::strlen(source));
  }
  Work work{text.get()};
  Expand(work, source);
  return CopyOut(destination, size, work.text, work.length);
}

}  // namespace ferry::stub
