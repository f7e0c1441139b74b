// Writes the scrambled bodies of IniList, RegValues and FilePatches (format/lists.h)
// for the builder. Texts must hold no NUL; the builder checks them first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ferry::format::lists {

struct IniValue {
  uint8_t flags = 0;
  std::string file, section, key, value;
};

struct RegValue {
  uint32_t root = 1;
  uint8_t flags = 0;
  std::string key, name, data;
};

struct FilePatch {
  uint32_t offset = 0;  // kPatchSearch: write after the first occurrence of pattern
  std::string file, text;
  std::vector<uint8_t> pattern;
};

// Returns: the scrambled record body (at most 65535 entries; the caller checks).
std::vector<uint8_t> IniListBody(const std::vector<IniValue>& values);
std::vector<uint8_t> RegValuesBody(const std::vector<RegValue>& values);
std::vector<uint8_t> FilePatchesBody(const std::vector<FilePatch>& patches);

}  // namespace ferry::format::lists
