// UTF-8, as the manifest's texts and the file names the builder reads are written.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ferry::builder {

// True when `text` is well-formed UTF-8: no stray or missing continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The number of UTF-16 units `text` (valid UTF-8) takes: two for a character above
// U+FFFF, one for any other. Windows limits names in these units.
size_t Utf16Length(std::string_view text);

// `text` (valid UTF-8) with the capital letters that Windows' file systems take for
// their small ones made small: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
// Other scripts' letters stay as they are.
std::string LowerCaseLetters(std::string_view text);

// True when every byte of `text` is ASCII.
bool IsAscii(std::string_view text);

}  // namespace ferry::builder
