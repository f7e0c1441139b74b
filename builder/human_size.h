// Byte counts as people read them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace ferry::builder {

// "0 bytes", "1 byte", "999 bytes", "1.0 KiB", "12.5 MiB", "3.20 GiB": binary units, one
// decimal (two for GiB and above), rounded to nearest.
std::string HumanSize(uint64_t bytes);

}  // namespace ferry::builder

namespace ferry::builder {

// "65536", "512K", "8M" (also "512KiB", "8MiB"; K and M are 1024 and 1048576 bytes) as
// bytes; nothing for any other text or a value past 2^63.
std::optional<uint64_t> ParseByteSize(const std::string& text);

}  // namespace ferry::builder
