// Every shipped message set against English: a translation must keep what the installer
// relies on (how many texts each group has, the printf placeholders, the markup tags,
// the accelerators, the product name) and stay within the buffers the installer fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/messages/text_set.h"
#include "builder/texts.h"

namespace ferry::builder::messages {
namespace {

// One text of a set, named for failure messages ("7.13", "uninstaller.2").
struct Text {
  std::string label;
  int group;  // -1 for texts outside the 13 groups
  int index;
  std::string_view value;
};

std::vector<Text> TextsOf(const TextSet& set) {
  std::vector<Text> texts;
  for (size_t g = 0; g < kGroupCount; ++g)
    for (size_t i = 0; i < set.groups[g].size(); ++i)
      texts.push_back({std::to_string(g) + "." + std::to_string(i), int(g), int(i), set.groups[g][i]});
  for (size_t i = 0; i < kUninstallerTextCount; ++i)
    texts.push_back({"uninstaller." + std::to_string(i), -1, int(i), set.uninstaller[i]});
  texts.push_back({"unsupported_system", -1, 0, set.unsupported_system});
  return texts;
}

// The printf conversions in order ("%s", "%d"); "%%" is a literal percent sign.
std::vector<std::string> Placeholders(std::string_view text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t end = i + 1;
    while (end < text.size() && std::strchr("-+ #0123456789.l", text[end])) ++end;
    if (end >= text.size()) {
      found.push_back(std::string(text.substr(i)));
      break;
    }
    if (text[end] != '%' || end != i + 1) found.push_back(std::string(text.substr(i, end + 1 - i)));
    i = end;
  }
  return found;
}

// The markup tags in order: "<b>", "<fontsize=12>", "</font>", ...; a lone '<' or '>'
// (as in "< Back") is text.
std::vector<std::string> Tags(std::string_view text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    size_t end = i + 1;
    if (end < text.size() && text[end] == '/') ++end;
    size_t name = end;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    if (end == name) continue;
    if (end < text.size() && text[end] == '=')
      while (end < text.size() && text[end] != '>') ++end;
    if (end < text.size() && text[end] == '>') found.push_back(std::string(text.substr(i, end + 1 - i)));
  }
  return found;
}

// What follows each accelerator '&' (one whole UTF-8 character, ASCII lowered); "&&"
// is a literal ampersand.
std::vector<std::string> Accelerators(std::string_view text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (i + 1 < text.size() && text[i + 1] == '&') {
      ++i;
      continue;
    }
    size_t end = i + 2;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    std::string key(text.substr(i + 1, std::min(end, text.size()) - (i + 1)));
    if (key.size() == 1) key[0] = char(std::tolower(static_cast<unsigned char>(key[0])));
    found.push_back(key);
  }
  return found;
}

size_t CountOf(std::string_view text, char c) { return size_t(std::count(text.begin(), text.end(), c)); }

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no truncated or
// overlong sequences, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string WithProduct(std::string_view text, const std::string& product) {
  std::string out;
  for (char c : text) {
    if (c == '@')
      out += product;
    else
      out += c;
  }
  return out;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

class TextSets : public ::testing::TestWithParam<const TextSet*> {};

TEST_P(TextSets, HaveTheGroupsAndTextsOfEnglish) {
  const TextSet& set = *GetParam();
  const TextSet& english = English();
  for (size_t g = 0; g < kGroupCount; ++g)
    EXPECT_EQ(set.groups[g].size(), english.groups[g].size()) << set.code << " group " << g;
  if (::testing::Test::HasFailure()) return;  // the texts below are paired by position

  std::vector<Text> ours = TextsOf(set), theirs = TextsOf(english);
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t t = 0; t < ours.size(); ++t) {
    std::string_view text = ours[t].value, model = theirs[t].value;
    std::string where = std::string(set.code) + " " + ours[t].label + ": \"" + std::string(text) + "\"";
    EXPECT_EQ(text.empty(), model.empty()) << where;
    EXPECT_EQ(Placeholders(text), Placeholders(model)) << where;
    EXPECT_EQ(Tags(text), Tags(model)) << where;
    EXPECT_EQ(CountOf(text, '\n'), CountOf(model, '\n')) << where;
    // The product name: kept wherever English names it, never added where it does not.
    EXPECT_EQ(CountOf(text, '@') > 0, CountOf(model, '@') > 0) << where;
    EXPECT_LE(CountOf(text, '@'), CountOf(model, '@')) << where;
    std::vector<std::string> keys = Accelerators(text);
    EXPECT_EQ(keys.size(), Accelerators(model).size()) << where;
    for (const std::string& key : keys)
      EXPECT_TRUE(!key.empty() && key != " " && key != "<" && key != ">") << where;
    EXPECT_TRUE(IsValidUtf8(text)) << where;
  }
}

TEST_P(TextSets, KeepTheSwitchesOfTheHelpText) {
  const TextSet& set = *GetParam();
  if (set.groups[11].empty()) GTEST_SKIP() << "group sizes are checked elsewhere";
  std::vector<std::string> ours = Lines(set.groups[11][0]), theirs = Lines(English().groups[11][0]);
  ASSERT_EQ(ours.size(), theirs.size()) << set.code;
  // Everything up to a line's last tab is a switch name and the layout: kept as it is.
  // A long switch stands alone on its line, its description on the next one.
  for (size_t i = 0; i < ours.size(); ++i) {
    size_t tab = theirs[i].rfind('\t');
    if (tab == std::string::npos) {
      if (theirs[i].starts_with("--")) EXPECT_EQ(ours[i], theirs[i]) << set.code << " line " << i;
      continue;
    }
    EXPECT_EQ(ours[i].substr(0, tab + 1), theirs[i].substr(0, tab + 1)) << set.code << " line " << i;
    EXPECT_GT(ours[i].size(), tab + 1) << set.code << " line " << i << " has no description";
  }
}

// Controls shown at once must not share an accelerator, or Alt+letter picks one of them.
TEST_P(TextSets, GiveControlsShownTogetherDistinctAccelerators) {
  const TextSet& set = *GetParam();
  using Id = std::pair<size_t, size_t>;
  const std::vector<std::vector<Id>> screens = {
      {{8, 0}, {8, 1}, {2, 4}, {2, 5}},    // the License page and the button bar
      {{8, 0}, {8, 3}},                    // the Ready page
      {{8, 0}, {8, 7}, {6, 6}, {6, 7}},    // the End page
      {{8, 1}, {11, 3}, {11, 4}},          // the install-scope question
      {{8, 4}, {8, 5}, {12, 5}, {12, 6}},  // the question about programs that hold files
  };
  for (const auto& screen : screens) {
    std::map<std::string, std::string> owner;
    for (auto [g, i] : screen) {
      if (i >= set.groups[g].size()) continue;
      std::string label = std::to_string(g) + "." + std::to_string(i);
      for (const std::string& key : Accelerators(set.groups[g][i])) {
        auto [it, added] = owner.emplace(key, label);
        EXPECT_TRUE(added) << set.code << ": " << label << " and " << it->second << " both use &" << key;
      }
    }
  }
}

TEST_P(TextSets, FitTheInstallersBuffersWithALongProductName) {
  const TextSet& set = *GetParam();
  const std::string product(60, 'P');
  for (const Text& text : TextsOf(set)) {
    if (text.group < 0) continue;
    size_t limit = MessageLimit(text.group, text.index);
    if (limit == 0) continue;
    EXPECT_LE(WithProduct(text.value, product).size(), limit) << set.code << " " << text.label;
  }
}

TEST_P(TextSets, NameTheirLanguageInValidUtf8) {
  const TextSet& set = *GetParam();
  EXPECT_FALSE(set.code.empty());
  EXPECT_FALSE(set.name.empty()) << set.code;
  EXPECT_TRUE(IsValidUtf8(set.name)) << set.code;
  EXPECT_NE(set.language_id, 0) << set.code;
}

std::string CodeOf(const ::testing::TestParamInfo<const TextSet*>& info) {
  std::string name;
  for (char c : info.param->code) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Shipped, TextSets, ::testing::ValuesIn(AllTextSets().begin(), AllTextSets().end()),
                         CodeOf);

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Raised(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

TEST(TextSetList, StartsWithEnglishAndHasNoTwoSetsForOneLanguage) {
  auto sets = AllTextSets();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets[0], &English());
  EXPECT_EQ(English().language_id, 0x0409);
  std::set<std::string> codes;
  std::set<uint16_t> ids;
  for (const TextSet* set : sets) {
    EXPECT_TRUE(codes.insert(Lowered(set->code)).second) << "code " << set->code << " twice";
    EXPECT_TRUE(ids.insert(set->language_id).second) << "LANGID of " << set->code << " twice";
  }
}

TEST(TextSetList, FindsASetByItsCodeInAnyCase) {
  for (const TextSet* set : AllTextSets()) {
    EXPECT_EQ(FindTextSet(set->code), set) << set->code;
    EXPECT_EQ(FindTextSet(Lowered(set->code)), set) << set->code;
    EXPECT_EQ(FindTextSet(Raised(set->code)), set) << set->code;
  }
  for (std::string_view unknown : {"", "xx", "e", "eng", "en-"})
    EXPECT_EQ(FindTextSet(unknown), nullptr) << unknown;
}

}  // namespace
}  // namespace ferry::builder::messages
