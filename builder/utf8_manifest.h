// The application manifest of a UTF-8 Package's programs: Ferry's installer program and
// uninstaller are built without the element that makes Windows (10 version 1903 and
// later) run a program's ANSI functions in UTF-8. For a UTF-8 Package the builder writes
// the manifest again, compactly and with the element, into the same bytes: nothing in
// the program moves, and an ANSI Package's programs stay as they are built.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferry::builder {

inline constexpr std::string_view kUtf8CodePageElement =
    "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8"
    "</activeCodePage>";

// `manifest` (an application manifest's text) rewritten to ask for the UTF-8 code page,
// in exactly `size` bytes: whitespace between elements and the description dropped, the
// execution level's slot kept as it is, the rest filled with blanks before the end tag.
// When that does not fit, the optional parts go in turn (the XML declaration,
// uiAccess="false", the assembly's identity). Nothing when even that does not fit.
std::optional<std::string> Utf8Manifest(std::string_view manifest, size_t size);

// Rewrites the RT_MANIFEST resource of `program` in place with Utf8Manifest. False, with
// the program unchanged, when it has no manifest or the new text does not fit.
bool RequestUtf8CodePage(std::vector<uint8_t>& program);

// The opposite, for tests of the installer where Windows ignores the element: removes
// it (the text keeps its length). False when the program's manifest has none.
bool RemoveUtf8CodePage(std::vector<uint8_t>& program);

}  // namespace ferry::builder
