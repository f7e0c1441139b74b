/*
 * Checks names against the rules of Windows and estimates how long a folder becomes once its
 * variables are filled in. WindowsNameProblem splits a path at its backslashes and returns the
 * first complaint ComponentProblem has about a part, or an empty string when there is none. Device
 * names are compared in FoldedName's small letters, so capitals make no difference.
 */
#include "builder/windows_names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "builder/utf8.h"

namespace ferry::builder {
namespace {

constexpr size_t kMaxNameUnits = 255;

bool IsDeviceName(std::string stem) {
  // Only what precedes the first dot counts: "Con.tar.gz" is refused as "con". Of the numbered
  // devices, com1 to com9 and lpt1 to lpt9 match, but not com0 or com10.
  stem = FoldedName(stem.substr(0, stem.find('.')));
  static const std::array<const char*, 4> kPlain = {"con", "prn", "aux", "nul"};
  for (const char* device : kPlain)
    if (stem == device) return true;
  return stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

std::string ComponentProblem(const std::string& part) {
  // Empty parts come from a leading, doubled or trailing backslash and are accepted, as are the
  // two relative ones, which the dot test below would refuse.
  if (part.empty() || part == "." || part == "..") return "";
  if (IsDeviceName(part)) return "'" + part + "' is a device name on Windows";
  if (part.back() == '.' || part.back() == ' ') return "'" + part + "' ends with a dot or a blank, which Windows drops";
  for (unsigned char c : part) {
    // The first test also catches a NUL, which strchr would otherwise find at the end of its list.
    if (c < 0x20 || std::strchr("<>:\"|?*/", c) != nullptr)
      return "'" + part + "' holds a character Windows does not allow in names";
  }
  // This must precede the length test, since Utf16Length counts correctly only in valid UTF-8.
  if (!IsValidUtf8(part)) return "'" + part + "' is not valid UTF-8";
  if (Utf16Length(part) > kMaxNameUnits)
    return "'" + part + "' is " + std::to_string(Utf16Length(part)) + " UTF-16 units long; Windows allows " +
           std::to_string(kMaxNameUnits) + " in a name";
  return "";
}

}  // namespace

std::string FoldedName(const std::string& name) { return LowerCaseLetters(name); }

std::string WindowsNameProblem(const std::string& name) {
  size_t start = 0;
  // A last part that is empty is still visited; `start` then becomes size() + 1, which ends the
  // loop.
  while (start <= name.size()) {
    size_t end = name.find('\\', start);
    if (end == std::string::npos) end = name.size();
    std::string problem = ComponentProblem(name.substr(start, end - start));
    if (!problem.empty()) return problem;
    start = end + 1;
  }
  return "";
}

// For "#Program Files#\Acme" the result is 27 for a 32-bit product (22 + 5) and 21 for a 64-bit
// one (16 + 5). Variables match by exact case, and an unknown one counts with its own letters.
size_t TypicalExpandedLength(const std::string& folder, bool sixty_four_bit) {
  // Each variable for a 32-bit product, as 64-bit Windows shows it to a 32-bit
  // installer, and for a 64-bit one.
  static const struct {
    const char* variable;
    const char* x86;
    const char* x64;
  } kTypical[] = {
      {"#Program Files#", "C:\\Program Files (x86)", "C:\\Program Files"},
      {"#Program Files (x86)#", "C:\\Program Files (x86)", "C:\\Program Files (x86)"},
      {"#User Programs#", "C:\\Users\\Administrator\\AppData\\Local\\Programs",
       "C:\\Users\\Administrator\\AppData\\Local\\Programs"},
      {"#CommonFiles#", "C:\\Program Files (x86)\\Common Files", "C:\\Program Files\\Common Files"},
      {"#CommonFiles (x86)#", "C:\\Program Files (x86)\\Common Files",
       "C:\\Program Files (x86)\\Common Files"},
      {"#Windows#", "C:\\WINDOWS", "C:\\WINDOWS"},
      {"#System#", "C:\\WINDOWS\\system32", "C:\\Windows\\Sysnative"},
      {"#Date#", "20261231", "20261231"},
  };
  std::string text = folder;
  for (const auto& t : kTypical) {
    const char* typical = sixty_four_bit ? t.x64 : t.x86;
    for (size_t at = text.find(t.variable); at != std::string::npos;
         at = text.find(t.variable, at + 1))
      text.replace(at, std::strlen(t.variable), typical);
  }
  return text.size();
}

}  // namespace ferry::builder
