// What Windows can store as a file name, checked before a name goes into a Package: a
// name it cannot create would only fail on the user's machine.
#pragma once
#include <cstddef>
#include <string>

namespace ferry::builder {

// Why Windows cannot create `name` (a relative path of components separated by '\'),
// or "" when it can: a component that is a device name (CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9, with or without an extension), ends with a dot or a blank, or holds
// a control character or one of < > : " | ? * /, is not valid UTF-8, or is longer than
// the 255 UTF-16 units of a name. Names outside ASCII are allowed: the Package is then
// written in a code page that holds them, or in UTF-8.
std::string WindowsNameProblem(const std::string& name);

// The length `folder` (with variables) has on a typical system once expanded: the
// variables stand for their usual long forms on 64-bit Windows, for a 32-bit product
// (#Program Files# "C:\Program Files (x86)") or, with `sixty_four_bit`, a 64-bit one
// (#Program Files# "C:\Program Files", #System# "C:\Windows\Sysnative").
size_t TypicalExpandedLength(const std::string& folder, bool sixty_four_bit = false);

// Letters in either case are the same on Windows' file systems: `name` with its capitals
// made small (LowerCaseLetters: ASCII, Latin, Greek and Cyrillic).
std::string FoldedName(const std::string& name);

}  // namespace ferry::builder
