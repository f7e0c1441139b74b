/*
 * Checks the language list and the variant message body by writing each with its builder and
 * reading the bytes back through the functions under test. A list goes from LanguagesBody to raw
 * bytes, which LanguagesValid checks as a whole, LanguageAt reads by index, and ChooseLanguage
 * searches for a requested code or a user LANGID. The messages go through MessagesBody,
 * MessagesValid and GroupText in the same way. Damaged bodies are made by patching or cutting a
 * good one, so a refusal comes from that one change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/languages.h"
#include "format/languages_writer.h"
#include "format/variant_table.h"

using namespace ferry::format;
using namespace ferry::format::languages;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Listed(std::vector<Language> list) { return LanguagesBody(list); }

// The order is part of the contract: the tests below name languages by index, 0 for English up to
// 4 for Traditional Chinese. The body is built once and shared, so the returned reference stays
// valid and must not be changed.
const Bytes& FiveLanguages() {
  static const Bytes body = Listed({{0x0409, 0, "en", "English", "Segoe UI|Tahoma"},
                                    {0x0407, 0, "de", "Deutsch", "Segoe UI|Tahoma"},
                                    {0x0411, 128, "ja", "Japanese", "Yu Gothic UI|Meiryo UI"},
                                    {0x0804, 134, "zh-CN", "Chinese (Simplified)", "Microsoft YaHei UI"},
                                    {0x0404, 136, "zh-TW", "Chinese (Traditional)", "PMingLiU"}});
  return body;
}

}  // namespace

TEST(LanguageList, EntriesReadBackAsWritten) {
  const Bytes& body = FiveLanguages();
  ASSERT_TRUE(LanguagesValid(body.data(), body.size()));
  EXPECT_EQ(LanguageCount(body.data(), body.size()), 5u);
  Entry e;
  ASSERT_TRUE(LanguageAt(body.data(), body.size(), 2, &e));
  EXPECT_EQ(e.id, 0x0411);
  EXPECT_EQ(e.charset, 128);
  EXPECT_STREQ(e.code, "ja");
  EXPECT_STREQ(e.name, "Japanese");
  EXPECT_STREQ(e.faces, "Yu Gothic UI|Meiryo UI");
  // Indexes start at 0, so 5 is the first one past a list of five.
  EXPECT_FALSE(LanguageAt(body.data(), body.size(), 5, &e));
}

// A non-empty request decides alone: it is matched whole, ignoring case, and gives -1 when absent.
// A null or empty request leaves the choice to the user's LANGID, whose low ten bits are the
// primary language: 0x0807 and 0x0407 both hold 7, so Swiss German gets entry 1. Chinese needs
// more than that, since 0x1004 and 0x0C04 share primary language 4 but must reach entries 3 and 4.
TEST(LanguageList, TheChoiceFollowsTheSwitchThenTheUserLanguage) {
  struct Case {
    const char* requested;
    uint16_t user;
    // Index into FiveLanguages, or -1 when the requested code is not listed.
    int chosen;
  };
  const Case cases[] = {
      {"", 0x0407, 1},        // German (Germany): the same LANGID
      {"", 0x0807, 1},        // German (Switzerland): the same primary language
      {"", 0x0411, 2},        // Japanese
      {"", 0x0809, 0},        // English (United Kingdom)
      {"", 0x040C, 0},        // French is not listed: English
      {"", 0x0000, 0},        // no user language at all
      {"", 0x0404, 4},        // Taiwan
      {"", 0x0C04, 4},        // Hong Kong reads Traditional
      {"", 0x1404, 4},        // Macau too
      {"", 0x1004, 3},        // Singapore reads Simplified
      {"", 0x0804, 3},
      {nullptr, 0x0407, 1},   // no --language at all
      {"de", 0x0411, 1},      // the switch wins over the user's language
      {"DE", 0x0409, 1},      // ignoring case
      {"zh-tw", 0x0409, 4},
      {"zh", 0x0409, -1},     // a code is matched whole
      {"fr", 0x040C, -1},     // not in the Package: refused, never a fallback
  };
  const Bytes& body = FiveLanguages();
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so the null request is traced as
    // "(none)". The LANGID shows in decimal: 0x0407 appears as 1031.
    SCOPED_TRACE(std::string(c.requested ? c.requested : "(none)") + " " + std::to_string(c.user));
    Entry chosen;
    EXPECT_EQ(ChooseLanguage(body.data(), body.size(), c.requested, c.user, &chosen), c.chosen);
    Entry listed;
    // Refused rows stop at the sign test, because -1 would turn into a huge index. For the others,
    // the entry handed back must be the one at the returned index.
    if (c.chosen >= 0 && LanguageAt(body.data(), body.size(), uint32_t(c.chosen), &listed)) {
      EXPECT_STREQ(chosen.code, listed.code);
    }
  }
}

TEST(LanguageList, WithoutEnglishTheFirstIsTheFallback) {
  Bytes body = Listed({{0x0407, 0, "de", "Deutsch", ""}, {0x0411, 128, "ja", "Japanese", ""}});
  Entry chosen;
  EXPECT_EQ(ChooseLanguage(body.data(), body.size(), "", 0x040C, &chosen), 0);
  EXPECT_STREQ(chosen.code, "de");
  // The first entry is only a fallback: a listed user language still wins over it.
  EXPECT_EQ(ChooseLanguage(body.data(), body.size(), "", 0x0411, &chosen), 1);
  EXPECT_STREQ(chosen.code, "ja");
}

TEST(LanguageList, DamagedListsAreRefused) {
  const Bytes good = Listed({{0x0409, 0, "en", "English", ""}, {0x0407, 0, "de", "Deutsch", ""}});
  // Replaces the count in the first four bytes, lowest byte first, and leaves both entries alone:
  // 3 becomes 03 00 00 00 in front of two entries.
  auto with_count = [&](uint32_t count) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(count >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    Bytes body;
  };
  Bytes cut = good;
  cut.pop_back();  // the last entry's faces lose their NUL
  Bytes empty_code = Listed({{0x0409, 0, "", "English", ""}});
  Bytes long_code = Listed({{0x0409, 0, std::string(16, 'x'), "English", ""}});
  const Case cases[] = {
      {"shorter than its count", Bytes{1, 0, 0}},
      {"no language", with_count(0)},
      {"one more than it holds", with_count(3)},
      {"a count no body can hold", with_count(0xFFFFFFFF)},
      {"a text without its NUL", cut},
      {"an empty code", empty_code},
      {"a code of 16 characters", long_code},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(LanguagesValid(c.body.data(), c.body.size()));
    Entry chosen;
    // The whole list is checked before a choice is made. In the cut body, entry 0 is intact and
    // matches 0x0409, yet the result is still kInvalidList.
    EXPECT_EQ(ChooseLanguage(c.body.data(), c.body.size(), "", 0x0409, &chosen), kInvalidList);
  }
  Entry e;
  EXPECT_FALSE(LanguageAt(cut.data(), cut.size(), 1, &e));
  EXPECT_TRUE(LanguageAt(cut.data(), cut.size(), 0, &e));  // the entries before the damage read
}

TEST(VariantMessagesBody, GroupsReadBackAndDamageIsRefused) {
  // Groups 0 and 8 get texts and the other eleven stay empty, which is still a valid body.
  std::array<std::vector<std::string>, 13> groups;
  groups[0] = {"Willkommen", "Willkommen bei @"};
  groups[8] = {"< &Zurück", "&Weiter >"};
  Bytes body = MessagesBody(0x0407, groups);
  ASSERT_TRUE(MessagesValid(body.data(), body.size()));
  EXPECT_EQ(LoadU16(body.data()), 0x0407);
  // The group offsets are 32-bit values in a row, counted from the start of the body, so group 8's
  // offset lies 32 bytes into them. Text index 1 is that group's second text.
  uint32_t group8 = LoadU32(body.data() + kMessagesGroups + 4 * 8);
  EXPECT_STREQ(variant_table::GroupText(body.data(), body.size(), group8, 1), "&Weiter >");

  auto patched = [&](uint32_t at, uint32_t value) {
    Bytes b = body;
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(value >> (8 * i));
    return b;
  };
  Bytes absent_group = patched(kMessagesGroups + 4 * 3, 0);  // 0: the VariantTable's group
  EXPECT_TRUE(MessagesValid(absent_group.data(), absent_group.size()));
  struct Case {
    const char* what;
    Bytes body;
  };
  // A group begins with its text count, so changing the byte at its offset makes it claim more
  // texts than follow.
  Bytes big_count = body;
  big_count[group8] = 0xFF;  // group 8 announces 255 texts
  // The group offsets are tested at their edges: body.size() is the first position outside, and
  // 0xFFFFFFF0 would wrap to a small number if a bounds check added 16 or more to it in 32 bits.
  const Case cases[] = {
      {"shorter than its offsets", Bytes(body.begin(), body.begin() + kMessagesMinSize - 1)},
      {"a group past the end", patched(kMessagesGroups, uint32_t(body.size()))},
      {"a group at a huge offset", patched(kMessagesGroups + 4 * 12, 0xFFFFFFF0u)},
      {"more texts than the body holds", big_count},
      {"the last group cut", Bytes(body.begin(), body.end() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(MessagesValid(c.body.data(), c.body.size()));
  }
}
