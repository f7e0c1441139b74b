// Font files installed to the Fonts folder (destination code 3).
#pragma once

namespace ferry::stub {

// Registers the font at `path` (written or scheduled for the next restart).
void InstallFont(const char* path);
// Unregisters the font already at `path` before it is replaced.
void RemoveFont(const char* path);

}  // namespace ferry::stub
