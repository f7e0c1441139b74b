// The Product record (type 0x144A, once, before the first VariantTable): who the product
// is (its id), which version this Package installs, and how an update over an installed
// copy behaves. Carried by every Package whose first Variant writes an "Uninstall"
// entry. Portable: no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::format::product {

// Body, little-endian; offsets count from the body's first byte:
//   u32 size of the fixed part (kFixedSize; later fields may follow it)
//   u32 flags (below)
//   u16 version[4]          numbers from the left of the product's version
//   u32 close timeout       milliseconds
//   u32 offset of the id    NUL-terminated, at least one character
//   u32 offset of the display version   NUL-terminated, may be empty
//   then the texts
inline constexpr uint32_t kFixedPartSize = 0;
inline constexpr uint32_t kFlags = 4;
inline constexpr uint32_t kVersion = 8;
inline constexpr uint32_t kCloseTimeout = 16;
inline constexpr uint32_t kIdOffset = 20;
inline constexpr uint32_t kDisplayVersionOffset = 24;
inline constexpr uint32_t kFixedSize = 28;

// Flags.
inline constexpr uint32_t kAllowFolderChange = 0x1;  // an update may go to another folder
inline constexpr uint32_t kAllowDowngrade = 0x2;     // may install over a newer version
inline constexpr uint32_t kCloseApplications = 0x4;  // close programs that hold files
inline constexpr uint32_t kRestartApplications = 0x8;  // and start them again afterwards

inline constexpr uint32_t kDefaultCloseTimeoutMs = 10000;
inline constexpr size_t kMaxIdLength = 100;
inline constexpr size_t kMaxDisplayVersion = 63;

struct Info {
  uint32_t flags = 0;
  uint16_t version[4] = {};
  uint32_t close_timeout_ms = 0;
  const char* id = nullptr;               // points into the body
  const char* display_version = nullptr;  // points into the body
};

// Reads a Product body of `size` bytes. Returns: false when the fixed part is shorter
// than kFixedSize or longer than the body, or a text's offset lies in the fixed part or
// its NUL is not inside the body, or the id is empty.
bool ParseProduct(const uint8_t* body, size_t size, Info* out);

// Reads up to four version numbers from the left of `text` ("1.2.3-beta": 1, 2, 3, 0),
// each from 0 to 65535; the numbers stop at the first character that does not continue
// them. Returns: false (out all 0) when `text` does not start with a digit or a number
// is larger than 65535.
bool ParseVersion(const char* text, uint16_t out[4]);

// -1, 0 or 1 as version a is older than, equal to or newer than b.
int CompareVersions(const uint16_t a[4], const uint16_t b[4]);

}  // namespace ferry::format::product
