// Folder operations of folder resolution: creating a folder chain and correcting the
// case of an existing path, through SystemAccess so that they are tested natively.
#pragma once

namespace ferry::stub {

enum class FolderStatus {
  kOk,
  kFailed,  // a level cannot be made
};

// Makes every folder named before the last '\' of `path` (a bare name without '\' is
// one folder), level by level from the drive or the start. The process's current
// directory is left at the last level handled.
// Returns: kOk when all exist or were made; kFailed at the first level that
// cannot be made (a "\\server\share" path fails at its server name).
FolderStatus CreateFolderPath(const char* path);

// Rewrites each component of an existing path (260 bytes) with the name the file
// system reports for it (short names become long ones). Leaves the path unchanged when
// any component is missing.
void CorrectPathCase(char* path);

}  // namespace ferry::stub
