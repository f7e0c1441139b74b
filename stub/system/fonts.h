// Font files installed to the Fonts folder (destination code 3): registered with the
// system under the full name the TrueType file itself gives.
#pragma once
#include <cstddef>

#include "common/byte_source.h"

namespace ferry::stub {

// Registers the font at `path` (written or scheduled for the next restart).
void InstallFont(const char* path);
// Unregisters the font already at `path` before it is replaced.
void RemoveFont(const char* path);

// --- Portable helpers ----------------------------------------------------------------

// What the Fonts registry value's name adds to the full name.
inline constexpr char kTrueTypeSuffix[] = " (TrueType)";
// The value name's buffer: the full name, the suffix and the NUL.
inline constexpr size_t kFontNameBuffer = 520;

// Reads the full font name (the last Macintosh-platform record with name id 4) from a
// TrueType file: the "name" table among the first 40 table directory records. The bytes
// are taken as stored. A record whose name would not leave room for the suffix in
// kFontNameBuffer, or whose bytes cannot be read, is passed over.
// Returns: the name's length; 0 with `out` empty when there is none.
size_t ReadFontFullName(ByteSource& file, char out[kFontNameBuffer]);

}  // namespace ferry::stub
