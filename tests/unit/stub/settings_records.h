// Small SetupHeader and VariantTable records for the settings tests, written field by
// field; tests change single bytes of them to make each malformed case.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "package/package.h"
#include "package/package_state.h"

namespace ferry::stub::testing {

struct OwnedRecord {
  std::vector<uint8_t> bytes;
  Record record() { return Record{bytes.data(), uint32_t(bytes.size())}; }
  void PutU32(uint32_t at, uint32_t value);
  uint32_t GetU32(uint32_t at) const;
};

// A SetupHeader with `flags`, three button-bar controls, an installed key path
// "Software\\Quillmere", a required file, a download location, and page layouts (each
// with one page and one banner control) for `kinds`.
OwnedRecord SetupHeaderRecord(uint32_t flags = 0x56,
                              std::initializer_list<uint32_t> kinds = {0, 3, 4, 5, 6, 10});

struct VariantTexts {
  std::string variant_name = "Default";
  std::string default_folder = "C:\\Quill";
  std::vector<uint8_t> pages = {0, 3, 4, 5, 6, 255};
  // groups[g] is absent when it has no entry here; an entry may hold no texts.
  std::vector<std::pair<uint32_t, std::vector<std::string>>> groups = {
      {0, {"Welcome", "sub"}},
      {7, {"Quillmere Install Program", "Please select a directory"}},
      {9, {}},
  };
};

OwnedRecord VariantTableRecord(const VariantTexts& texts = VariantTexts{});

// Makes `header` the loaded SetupHeader (g_package.setup_header) and prepares it.
RecordStatus LoadSetupHeader(OwnedRecord& header, bool show_wizard = false, bool* silent = nullptr);

// Forgets every record the tests put into g_package and the current Variant; the
// records' bytes belong to the tests, the slot folders are freed.
void ResetLoadedState();

}  // namespace ferry::stub::testing
