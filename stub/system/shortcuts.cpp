/*
 * Works out where a shortcut goes and what it is called, on text alone. GroupList splits the list
 * into names, which ClassifyGroup sorts into special folders and ordinary subfolders;
 * GroupFolderPath and GroupDepth build on that choice. The path builders report failure instead of
 * giving a cut path.
 */
#include "system/shortcuts.h"

#include <cstring>

#include "common/text.h"

namespace ferry::stub {

namespace {

bool NameIs(const char* name, size_t length, const char* special) {
  return PrefixEqualsIgnoringCase(name, length, special);
}

// Returns: the extension (from its dot) of the file part of `path`, or null.
const char* FileExtension(const char* path) {
  // Searching the file part alone keeps a dot in a folder name from passing for an extension.
  const char* dot = std::strrchr(BaseName(path), '.');
  return dot;
}

}  // namespace

bool GroupList::Next(const char** name, size_t* length) {
  if (!next_) return false;
  const char* end = std::strchr(next_, ';');
  *name = next_;
  *length = end ? size_t(end - next_) : std::strlen(next_);
  // "A;B;" gives A and B, while "A;;B" gives an empty name between them.
  next_ = (end && end[1]) ? end + 1 : nullptr;
  return true;
}

GroupFolder ClassifyGroup(const char* name, size_t length) {
  if (NameIs(name, length, "#Start Menu#")) return kGroupStartMenu;
  if (NameIs(name, length, "#Startup#")) return kGroupStartup;
  return kGroupPrograms;
}

uint8_t GroupDepth(const char* name, size_t length) {
  if (ClassifyGroup(name, length) != kGroupPrograms) return 0;
  unsigned depth = 0;
  for (size_t i = 0; i < length; ++i) depth += name[i] == '\\';
  return uint8_t(depth > 255 ? 255 : depth);
}

bool GroupFolderPath(char* out, size_t capacity, const char* shell_folder, GroupFolder kind,
                     const char* name, size_t length) {
  if (capacity) out[0] = '\0';
  if (CopyText(out, capacity, shell_folder) != std::strlen(shell_folder)) return false;
  if (kind == kGroupPrograms && length) {
    // A level ".." or a ':' would put the group outside the program-groups folder.
    size_t level = 0;
    // The loop runs one step past the last character so that the final level is checked as well:
    // in "a\.." the level starts at 2 and ends at 4.
    for (size_t i = 0; i <= length; ++i) {
      if (i == length || name[i] == '\\') {
        if (i - level == 2 && name[level] == '.' && name[level + 1] == '.') return out[0] = '\0', false;
        level = i + 1;
      } else if (name[i] == ':') {
        return out[0] = '\0', false;
      }
    }
    AddTrailingBackslash(out, capacity);
    size_t used = std::strlen(out);
    // The last character shows whether the backslash found room; the extra 1 is for the
    // terminator, which `name` lacks.
    if (out[used - 1] != '\\' || used + length + 1 > capacity) return out[0] = '\0', false;
    std::memcpy(out + used, name, length);
    out[used + length] = '\0';
  }
  StripTrailingBackslash(out);
  return true;
}

bool IsShortcutFileName(const char* name) {
  if (!name || !name[0] || std::strpbrk(name, "\\/:")) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

bool IconPath(char* out, size_t capacity, const char* install_folder, const char* icon) {
  if (capacity) out[0] = '\0';
  if (!icon || !icon[0]) return true;
  size_t length = std::strlen(install_folder);
  bool slash = length && install_folder[length - 1] == '\\';
  const char* parts[] = {install_folder, slash ? "" : "\\", icon};
  return JoinText(out, capacity, parts, 3);
}

bool AdoptSavedExtension(char* link_path, const char* saved) {
  char* mine = const_cast<char*>(FileExtension(link_path));
  const char* theirs = FileExtension(saved);
  if (!mine || !theirs) return false;
  size_t length = std::strlen(theirs);
  // The copy is made in place, so a longer extension is refused; equal ones return false because
  // nothing changes.
  if (std::strlen(mine) < length || std::strcmp(mine, theirs) == 0) return false;
  std::memcpy(mine, theirs, length + 1);
  return true;
}

}  // namespace ferry::stub
