// The names by which the manifest and `ferry inspect` call flags, folders and pages.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ferry::builder {

struct Named {
  std::string_view name;
  uint32_t value;
};

std::span<const Named> SetupFlagNames();
std::span<const Named> SetupOptionNames();
std::span<const Named> VariantFlagNames();
std::span<const Named> VariantFlag2Names();
std::span<const Named> EntryFlagNames();   // the flags a manifest may set on a file
std::span<const Named> SystemNames();      // the system mask bits
std::span<const Named> DestinationNames(); // destination folder codes 0 to 8
std::span<const Named> PageNames();        // page kinds that have a page
std::span<const Named> RootNames();        // root key codes 0 to 3

// A root key code as `ferry inspect` shows it: "HKLM", "HKLM (64-bit)" with the 64-bit
// view's bit; a code that names no root as its number.
std::string RootCodeName(uint32_t code);

std::optional<uint32_t> Lookup(std::span<const Named> table, std::string_view name);
// "a, b, c" of the names in `table`, for messages.
std::string NameList(std::span<const Named> table);
// The names of the bits of `value`, joined by "|"; unnamed bits as hex.
std::string BitNames(std::span<const Named> table, uint32_t value);
// The name of a value, or its number.
std::string ValueName(std::span<const Named> table, uint32_t value);

}  // namespace ferry::builder
