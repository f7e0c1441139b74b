#include "engine/downloads.h"

#include <cstring>

#include "common/text.h"
#include "engine/patch_rules.h"
#include "package/package_state.h"

namespace ferry::stub {

namespace ft = format::file_table;

namespace {

constexpr char kFilePrefix[] = "file://";
constexpr size_t kFilePrefixLength = sizeof kFilePrefix - 1;
constexpr uint32_t kNotWritten = ft::kExternal | ft::kFolderEntry | ft::kSourceCopy;

// "<head><separator><offset>.bin".
bool JoinWithOffset(char* out, size_t capacity, const char* head, const char* separator,
                    uint32_t offset) {
  char digits[12];
  FormatDecimal(digits, sizeof digits, offset, 1);
  const char* parts[] = {head, separator, digits, ".bin"};
  return JoinText(out, capacity, parts, 4);
}

}  // namespace

bool IsDownloadEntry(const ft::FileEntry& entry) {
  return (entry.flags & (ft::kDownload | kNotWritten)) == ft::kDownload &&
         !(entry.kind & ft::kKindUninstaller);
}

int EntryParts(const ft::FileEntry& entry, ft::FileEntry parts[2]) {
  int count = 0;
  // The base is looked for only in a Package that lists part digests, as every Package
  // with downloaded parts from Ferry's builder does: the search walks the base's table.
  // (A base part left out here is fetched when the entry is written.) A base that is a
  // source copy is copied, whatever its other flags say.
  if ((entry.kind & ft::kKindPatch) && !(entry.flags & kNotWritten) &&
      g_package.part_digests.present() && FindBaseEntry(entry, &parts[0]) &&
      (parts[0].flags & (ft::kDownload | ft::kSourceCopy)) == ft::kDownload) {
    ++count;
  }
  if (IsDownloadEntry(entry)) parts[count++] = entry;
  return count;
}

bool PartFileName(char* out, size_t capacity, const char* folder, uint32_t offset) {
  return JoinWithOffset(out, capacity, folder, "\\", offset);
}

bool RemoteName(char* out, size_t capacity, const char* location, uint32_t offset) {
  return JoinWithOffset(out, capacity, location, "", offset);
}

bool IsFileLocation(const char* remote) {
  return std::strlen(remote) >= kFilePrefixLength &&
         PrefixEqualsIgnoringCase(remote, kFilePrefixLength, kFilePrefix);
}

bool FileLocationPath(char* out, size_t capacity, const char* remote) {
  if (capacity) out[0] = 0;
  if (!IsFileLocation(remote)) return false;
  const char* rest = remote + kFilePrefixLength;
  const char* drive = nullptr;
  for (const char* p = rest; *p && !drive; ++p) {
    if (*p == ':' && (p[1] == '/' || p[1] == '\\') && p > rest) drive = p - 1;
  }
  if (!drive || std::strlen(drive) >= capacity) return false;
  size_t n = 0;
  for (; drive[n]; ++n) out[n] = drive[n] == '/' ? '\\' : drive[n];
  out[n] = 0;
  return true;
}

int TransferPercent(int start, int end, uint64_t done, uint64_t expected) {
  if (expected == 0 || done >= expected) return end;
  // Both scaled below 2^24, so that the product with a span of at most 100 stays within
  // 32 bits: no 64-bit division is linked into the program for a progress bar.
  while (expected >> 24) {
    expected >>= 1;
    done >>= 1;
  }
  return start + int(uint32_t(end - start) * uint32_t(done) / uint32_t(expected));
}

}  // namespace ferry::stub
