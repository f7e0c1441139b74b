// The current Variant's lists of INI values, registry values and file patches, the
// SharedDLLs counts and DLL self-registration. Nothing here reports an error: a change
// that fails is skipped and the next one follows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/state.h"
#include "package/package_state.h"

namespace ferry::stub {

// Each applies the current Variant's list once: the body is unscrambled in place first.
void ApplyIniList();
void ApplyRegValues();
void ApplyFilePatches();

// Adds one reference for `path` under HKLM ...\CurrentVersion\SharedDLLs (the key is
// not created). Returns: true when the count was written.
bool IncrementSharedDllCount(const char* path);

// ---- Portable parts, unit-tested natively ----

// Unscrambles the record in place with the list's base.
// Returns: false when the record is absent.
bool UnscrambleList(Record* record, uint8_t base);

// The destination of the first current FileTable entry whose first item equals `name`
// ignoring case; otherwise `name` with its variables expanded.
// Returns: false when the path would not fit (out is then empty).
bool ResolveTargetFile(const char* name, char out[kDestinationPath]);

// Decimal conversion: leading blanks, an optional sign, then digits up to the first
// other character; 0 without digits. Wraps modulo 2^32 like a 32-bit register.
// Returns: the number.
uint32_t DecimalValue(const char* text);

// Whether a value read back from the registry counts as set: `size` bytes were read
// into `data` (more than `data` holds when `truncated`). A number is set when it is not
// 0, a string when its first character is not NUL.
// Returns: true when it is set.
bool RegistryValueIsSet(bool number, const uint8_t* data, uint32_t size, bool truncated);

// The SharedDLLs count after one more reference, from the `size` bytes (0 to 4) of the
// current value; stays at 0xFFFFFFFF instead of wrapping to 0.
// Returns: the new count.
uint32_t NextSharedCount(const uint8_t* data, uint32_t size);

// Reads the file a patch searches.
class PatchSource {
 public:
  virtual ~PatchSource() = default;
  // Returns: the bytes read at `offset` (fewer at the end of the file).
  virtual uint32_t ReadAt(uint32_t offset, uint8_t* buffer, uint32_t count) = 0;
};

inline constexpr uint32_t kPatchWindow = 32768;

// Searches the first occurrence of `pattern` through a window of kPatchWindow bytes
// (`window`) that moves on by half its size; a pattern of 0 or more than 16384 bytes
// is never found. Returns: true with *end set to the offset right after the occurrence.
bool FindPatchPattern(PatchSource& source, const uint8_t* pattern, uint32_t length,
                      uint8_t* window, uint32_t* end);

}  // namespace ferry::stub
