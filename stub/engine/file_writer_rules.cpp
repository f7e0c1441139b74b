/*
 * Counts a file name up until it is free, and weighs an installed file's version and language
 * against an entry's. Both reach the system and the user only through what the caller passes in:
 * the `exists` callback and the questions object.
 */
#include "engine/file_writer_rules.h"

#include <cstring>

#include "common/text.h"

namespace ferry::stub {

namespace ft = format::file_table;

bool MakeTemporaryName(const char* destination, char* out, size_t capacity,
                       bool (*exists)(const char* path, void* context), void* context) {
  return MakeFreeName(destination, ".$$A", out, capacity, exists, context);
}

bool MakeFreeName(const char* path, const char* extension, char* out, size_t capacity,
                  bool (*exists)(const char* path, void* context), void* context) {
  size_t length = std::strlen(path);
  if (length + 1 > capacity) return false;
  std::memcpy(out, path, length + 1);
  if (!ReplaceExtension(out, capacity, extension)) return false;
  char* last = out + std::strlen(out) - 1;
  // With ".$$A" and ".$$B" taken, the loop ends at ".$$C".
  while (exists(out, context)) {
    if (*last == 'Z') return false;
    ++*last;
  }
  return true;
}

static bool InstalledIsNewer(const ft::FileEntry& entry, const InstalledVersion& installed) {
  if (!installed.has_fixed_info) return false;
  // The low half counts only between equal high halves: 0x00020000 is newer than 0x00010009
  // whatever the low halves hold.
  if (installed.version_ms != entry.version_ms) return installed.version_ms > entry.version_ms;
  return installed.version_ls > entry.version_ls;
}

bool DecideVersion(const ft::FileEntry& entry, const InstalledVersion& installed, bool silent,
                   VersionQuestions& questions) {
  if ((entry.flags & ft::kCheckVersion) && InstalledIsNewer(entry, installed)) {
    if (silent || questions.NewerQuestionEmpty()) return false;
    if (!questions.OverwriteNewer()) return false;
  }
  // Also reached after a Yes to the newer version, so one entry can bring both questions.
  if ((entry.flags & ft::kCheckLanguage) && !silent && installed.has_language &&
      installed.language != uint16_t(entry.language)) {
    return questions.OverwriteLanguage();
  }
  return true;
}

}  // namespace ferry::stub
