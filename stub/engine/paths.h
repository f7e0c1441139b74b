// Path operations shared by the engine: bounded text copies, creating a folder chain,
// and correcting the case of an existing path. The shared scratch buffers live here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/text.h"

namespace ferry::stub {

inline constexpr size_t kDestinationPath = 520;

struct PathBuffers {
  // Filled by ResolveDestination for the entry being handled; each call overwrites it.
  char destination[kDestinationPath] = {};
  // Scratch for DefaultInstallFolder's previous folder.
  char previous_folder[260] = {};
};

extern PathBuffers g_paths;

// Appends `source` whole; returns false (and leaves `destination` unchanged) when the
// result would not fit `capacity` bytes, NUL included. (CopyText and AppendText in
// common/text.h cut instead.)
bool AppendIfFits(char* destination, size_t capacity, const char* source);
// Position of the last '\' in `path`, or null.
const char* LastBackslash(const char* path);

// Makes every folder named before the last '\' of `path` (a bare name without '\' is
// one folder), level by level from the drive or the start. Returns 0 when all exist or
// were made, 1 at the first level that cannot be made (a "\\server\share" path fails at
// its server name), -1 when memory ran out. The process's current directory is left at
// the last level handled.
int CreateFolderPath(const char* path);

// Rewrites each component of an existing path (260 bytes) with the name the file
// system reports for it (short names become long ones). Leaves the path unchanged when
// any component is missing.
void CorrectPathCase(char* path);

}  // namespace ferry::stub
