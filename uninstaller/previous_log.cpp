#include "uninstaller/previous_log.h"

#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "format/uninstall_log.h"
#include "uninstaller/paths.h"

namespace ferry::uninstaller {

namespace ul = format::uninstall_log;
using stub::kPath;

namespace {

// Key paths are longer than file paths may be (the removal's own limit).
constexpr size_t kKeyPath = kPath + 64;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameText(const Counted& a, const Counted& b) {
  if (a.length != b.length) return false;
  for (uint16_t i = 0; i < a.length; ++i)
    if (Lower(a.text[i]) != Lower(b.text[i])) return false;
  return true;
}

// `text` with a terminator, in `out`; false when it does not fit.
bool Terminated(const Counted& text, char* out, size_t capacity) {
  if (text.length >= capacity) return false;
  std::memcpy(out, text.text, text.length);
  out[text.length] = 0;
  return true;
}

// The full path a file record names (a folder entry: its folder), in lower case.
bool LowerCasePath(const LoggedFile& file, const char* folder, char* out) {
  bool made = file.name.length == 0 ? LoggedFolderPath(folder, file.folder, out, kPath)
                                    : LoggedItemPath(folder, file.folder, file.name, out, kPath);
  if (!made) return false;
  for (char* c = out; *c; ++c) *c = Lower(*c);
  return true;
}

int ComparePaths(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// The current log's file paths, sorted, for a search per previous file.
struct PathSet {
  char (*at)[kPath] = nullptr;
  uint32_t count = 0;
  ~PathSet() { std::free(at); }

  bool Fill(const Items<LoggedFile>& files, const char* folder) {
    if (files.count == 0) return true;
    at = static_cast<char(*)[kPath]>(std::malloc(size_t(files.count) * kPath));
    if (!at) return false;
    for (uint32_t i = 0; i < files.count; ++i)
      if (LowerCasePath(files.at[i], folder, at[count])) ++count;
    std::qsort(at, count, kPath, ComparePaths);
    return true;
  }
  bool Holds(const char* path) const {
    return count && std::bsearch(path, at, count, kPath, ComparePaths) != nullptr;
  }
};

// Keeps the items for which `stale` is true, in their order.
template <class T, class Stale>
void KeepStale(Items<T>* items, Stale stale) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < items->count; ++i)
    if (stale(items->at[i])) items->at[kept++] = items->at[i];
  items->count = kept;
}

bool KeepStaleFiles(Items<LoggedFile>* files, const char* previous_folder,
                    const Items<LoggedFile>& current, const char* current_folder) {
  PathSet installed;
  if (!installed.Fill(current, current_folder)) return false;
  KeepStale(files, [&](LoggedFile& file) {
    char path[kPath];
    if (!LowerCasePath(file, previous_folder, path) || !installed.Holds(path)) return true;
    // Still installed: only a shared file's reference is the previous version's to release.
    if (file.name.length == 0 || !(file.flags & ul::kFileShared)) return false;
    file.flags |= kFileStillInstalled;
    return true;
  });
  return true;
}

bool ListsShortcut(const Items<LoggedShortcut>& shortcuts, const LoggedShortcut& shortcut) {
  for (uint32_t i = 0; i < shortcuts.count; ++i)
    if (SameText(shortcuts.at[i].folder, shortcut.folder) &&
        SameText(shortcuts.at[i].name, shortcut.name)) {
      return true;
    }
  return false;
}

// True when the key `path` under `root` is `key`'s, or lies below it.
bool IsWithinKey(uint32_t root, const Counted& path, const LoggedKey& key) {
  char inner[kKeyPath], outer[kKeyPath];
  return root == key.root && Terminated(path, inner, sizeof inner) &&
         Terminated(key.path, outer, sizeof outer) && IsWithinFolder(inner, outer);
}

// A previous key stays when the new version lists it or anything inside it.
bool HoldsCurrentItems(const UninstallLog& current, const LoggedKey& key) {
  for (uint32_t i = 0; i < current.keys.count; ++i)
    if (IsWithinKey(current.keys.at[i].root, current.keys.at[i].path, key)) return true;
  for (uint32_t i = 0; i < current.values.count; ++i)
    if (IsWithinKey(current.values.at[i].root, current.values.at[i].key, key)) return true;
  return false;
}

bool ListsValue(const Items<LoggedValue>& values, const LoggedValue& value) {
  for (uint32_t i = 0; i < values.count; ++i)
    if (values.at[i].root == value.root && SameText(values.at[i].key, value.key) &&
        SameText(values.at[i].name, value.name)) {
      return true;
    }
  return false;
}

}  // namespace

bool LeaveOnlyStaleItems(UninstallLog* previous, const char* previous_folder,
                         const UninstallLog& current, const char* current_folder) {
  if (!KeepStaleFiles(&previous->files, previous_folder, current.files, current_folder))
    return false;
  KeepStale(&previous->shortcuts,
            [&](const LoggedShortcut& s) { return !ListsShortcut(current.shortcuts, s); });
  KeepStale(&previous->keys, [&](const LoggedKey& k) { return !HoldsCurrentItems(current, k); });
  KeepStale(&previous->values,
            [&](const LoggedValue& v) { return !ListsValue(current.values, v); });
  previous->extensions.count = 0;
  return true;
}

}  // namespace ferry::uninstaller
