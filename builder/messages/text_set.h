// The builder's message sets: every text the installer and the uninstaller show, in the
// modern wording, one set per language. The classic English texts (builder/texts.cpp)
// are kept as they were for `style = "classic"` Packages.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ferry::builder::messages {

inline constexpr size_t kGroupCount = 13;
inline constexpr size_t kUninstallerTextCount = 6;

// "@" stands for the product name in every text. Each group has exactly as many texts
// as the same group of the English set, with the same printf placeholders (%s, %d) in
// the same order, and the same markup tags (<b>, <fontsize=N>) balanced.
struct TextSet {
  std::string_view code;      // "en", "de", "pt-BR", "zh-CN", ...
  uint16_t language_id;       // the Windows LANGID the set is written for (0x0409, ...)
  std::string_view name;      // the language's own name, as a language list shows it
  std::array<std::vector<std::string_view>, kGroupCount> groups;
  // The uninstaller's texts, in the order of format::uninstaller_data::TextId: title,
  // question, progress, done, restart, damaged.
  std::array<std::string_view, kUninstallerTextCount> uninstaller;
  // A 64-bit product refused on Windows that cannot run it; %s is "x64" or "Arm64".
  std::string_view unsupported_system;
};

// The English set in the modern wording.
const TextSet& English();

// Every set the builder ships, English first.
std::span<const TextSet* const> AllTextSets();

// The set of a language code ("de", "pt-BR"; compared ignoring ASCII case), or nullptr.
// Sets added by AddTextSetForTesting are found after the shipped ones.
const TextSet* FindTextSet(std::string_view code);

// Makes FindTextSet find `set` (which must outlive its use) beside the shipped sets, so
// that tests can build Packages in a language of their own. AllTextSets never lists it.
void AddTextSetForTesting(const TextSet* set);

}  // namespace ferry::builder::messages
