// Byte counts as people read them.
#pragma once
#include <cstdint>
#include <string>

namespace ferry::builder {

// "0 bytes", "1 byte", "999 bytes", "1.0 KiB", "12.5 MiB", "3.20 GiB": binary units, one
// decimal (two for GiB and above), rounded to nearest.
std::string HumanSize(uint64_t bytes);

}  // namespace ferry::builder
