#include "paths/destination.h"

#include "common/text.h"
#include "package/package_state.h"
#include "paths/system_access.h"
#include "paths/variables.h"

namespace ferry::stub {
namespace {

namespace ft = format::file_table;

const char* ItemOrEmpty(const ft::FileEntry& entry, uint32_t item) {
  return entry.items[item] != nullptr ? entry.items[item] : "";
}

// The source folder with its backslash: the source path up to its last '\'.
void SourceFolder(char* out) {
  char source[kPath];
  source[0] = '\0';
  ActiveVariableProvider().SourcePath(source, sizeof source);
  char* last = const_cast<char*>(LastBackslash(source));
  if (last != nullptr) last[1] = '\0';
  else source[0] = '\0';
  CopyText(out, kPath, source);
}

// The folder part of a non-external entry, in `folder` (260 bytes).
void FolderOfCode(const ft::FileEntry& entry, const char* base_name, char* folder) {
  const char* install_folder = g_current.install_folder;
  CopyText(folder, kPath, install_folder);
  switch (entry.destination) {
    case ft::kDestWindows:
    case ft::kDestSharedFiles:
    case ft::kDestFonts:
    case ft::kDestDesktop:
    case ft::kDestCommonDesktop:
    case ft::kDestTemporary: {
      char found[kPath] = {};
      if (ActiveSystemAccess().DestinationFolder(entry.destination, base_name, install_folder,
                                                 found, sizeof found)) {
        CopyText(folder, kPath, found);
      }
      break;
    }
    case ft::kDestCustom:
      // Expanded into a copy: the item inside the record is shorter than a path.
      ExpandVariables(folder, ItemOrEmpty(entry, ft::kItemCustomFolder), kPath);
      break;
    default:
      break;
  }
}

}  // namespace

DestinationStatus ResolveDestination(const ft::FileEntry& entry, char out[kDestinationPath]) {
  const char* name = ItemOrEmpty(entry, 0);
  char folder[kDestinationPath];  // room for the backslash behind a full 259-byte folder
  if (entry.flags & ft::kExternal) {
    SourceFolder(folder);
  } else {
    const char* base_name = BaseName(name);
    FolderOfCode(entry, base_name, folder);
    AddTrailingBackslash(folder, sizeof folder);
    if (entry.destination != ft::kDestInstallFolder) name = base_name;
  }
  out[0] = '\0';
  if (!AppendIfFits(out, kDestinationPath, folder) || !AppendIfFits(out, kDestinationPath, name)) {
    out[0] = '\0';
    return DestinationStatus::kTooLong;
  }
  return DestinationStatus::kOk;
}

}  // namespace ferry::stub
