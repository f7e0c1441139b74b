// The portable rules of the file writer: temporary names beside the destination, and
// the version and language test that decides whether an installed file is replaced.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/file_table.h"

namespace ferry::stub {

// The temporary name for `destination`: its extension replaced by ".$$A", then the last
// character raised (A, B, C, ...) while `exists` says a file of that name exists.
// Returns: false when the name does not fit or no free name is left before the
// character would pass 'Z'.
bool MakeTemporaryName(const char* destination, char* out, size_t capacity,
                       bool (*exists)(const char* path, void* context), void* context);
// The same with any extension: the patch output beside a temporary file is ".$AA".
bool MakeFreeName(const char* path, const char* extension, char* out, size_t capacity,
                  bool (*exists)(const char* path, void* context), void* context);

// What the installed file's version resource says; fields are valid only when their
// flag is set.
struct InstalledVersion {
  bool has_fixed_info = false;
  uint32_t version_ms = 0;
  uint32_t version_ls = 0;
  bool has_language = false;
  uint16_t language = 0;
};

// The two questions CheckVersion may put; each returns true only for Yes.
class VersionQuestions {
 public:
  virtual ~VersionQuestions() = default;
  virtual bool NewerQuestionEmpty() = 0;  // MessageId 7.29 has no text
  virtual bool OverwriteNewer() = 0;      // MessageId 7.29
  virtual bool OverwriteLanguage() = 0;   // MessageId 7.30 (asked even when empty)
};

// True to install `entry` over a file whose version resource is `installed` (call it
// only when the installed file has a version resource; without one the entry is
// installed). Silent runs never ask: a newer installed version is kept, another
// language is replaced. Returns: true to install.
bool DecideVersion(const format::file_table::FileEntry& entry, const InstalledVersion& installed,
                   bool silent, VersionQuestions& questions);

}  // namespace ferry::stub
