// Writes the Languages and VariantMessages bodies (format/languages.h) for the builder.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ferry::format::languages {

struct Language {
  uint16_t id = 0;
  uint8_t charset = 0;
  std::string code, name, faces;
};

std::vector<uint8_t> LanguagesBody(const std::vector<Language>& languages);

// A VariantMessages body for `language` holding the 13 groups' texts.
std::vector<uint8_t> MessagesBody(uint16_t language, const std::array<std::vector<std::string>, 13>& groups);

}  // namespace ferry::format::languages
