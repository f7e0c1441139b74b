// The markup parser: every tag, nesting, unclosed and stray tags, case, link targets,
// font sizes, position counting for RichEdit 2.0, long texts; the run formats, the
// link-list layout, the link extension rule and the link table's slots.
#include "wizard/markup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "builder/texts.h"
#include "common/memory.h"
#include "common/state.h"

namespace ferry::stub {
namespace {

namespace fm = format::markup;

const char* const kRowNames[fm::kRowCount] = {"b",     "i",     "u",   "s",     "link", "size",
                                              "black", "white", "red", "green", "blue"};

struct Parsed {
  std::string plain;
  std::string runs;  // "row start-end" per run in order; size runs add "@points"
  std::vector<std::pair<int32_t, std::string>> links;
};

// Walks a link list through its documented layout, checking the padding as it goes.
std::vector<std::pair<int32_t, std::string>> ReadLinkList(const uint8_t* list) {
  std::vector<std::pair<int32_t, std::string>> entries;
  for (;;) {
    int32_t start;
    std::memcpy(&start, list, 4);
    if (start == -1) return entries;
    std::string target(reinterpret_cast<const char*>(list + 4));
    size_t text_part = (target.size() + 4) & ~size_t(3);
    for (size_t i = target.size(); i < text_part; ++i) EXPECT_EQ(list[4 + i], 0) << target;
    entries.emplace_back(start, target);
    list += 4 + text_part;
  }
}

Parsed Parse(const char* text, const MarkupPositions& positions = MarkupPositions{}) {
  MarkupText markup;
  EXPECT_TRUE(ParseMarkup(text, positions, &markup));
  Parsed parsed;
  parsed.plain.assign(markup.plain.get(), markup.plain_length);
  EXPECT_EQ(std::strlen(markup.plain.get()), markup.plain_length);
  for (size_t i = 0; i < markup.run_count; ++i) {
    const MarkupRun& run = markup.runs.get()[i];
    if (!parsed.runs.empty()) parsed.runs += ' ';
    parsed.runs += std::string(kRowNames[run.row]) + std::to_string(run.start) + "-" +
                   std::to_string(run.end);
    if (run.row == fm::kFontSize) parsed.runs += "@" + std::to_string(run.font_size);
  }
  if (markup.link_count > 0) {
    parsed.links = ReadLinkList(markup.links.get());
    EXPECT_EQ(parsed.links.size(), markup.link_count);
  }
  return parsed;
}

struct ParseCase {
  const char* text;
  const char* plain;
  const char* runs;
};

TEST(ParseMarkup, TagsNestingAndFailures) {
  const ParseCase cases[] = {
      {"", "", ""},
      {"no tags at all", "no tags at all", ""},
      {"<b>Done</b>.", "Done.", "b0-4"},
      {"<b>1</b><i>2</i><u>3</u><s>4</s><link=t>5</link><fontsize=9>6</font>"
       "<black>7</black><white>8</white><red>9</red><green>0</green><blue>A</blue>",
       "1234567890A",
       "b0-1 i1-2 u2-3 s3-4 link4-5 size5-6@9 black6-7 white7-8 red8-9 green9-10 blue10-11"},
      // Case-insensitive over the whole tag, both opening and closing.
      {"<B>x</B>", "x", "b0-1"},
      {"<LiNk=T>x</LINK><FontSize=8>y</FONT><RED>z</red>", "xyz", "link0-1 size1-2@8 red2-3"},
      // Neither tag of "<b >" is recognised: the closing one finds no open bold run.
      {"<b >x</b>", "<b >x</b>", ""},
      // An opening tag of an open row is removed; the second closing tag stays as text.
      {"<b>a<b>b</b>c</b>", "abc</b>", "b0-2"},
      {"</u>stray", "</u>stray", ""},
      {"a < b <c> <", "a < b <c> <", ""},
      {"<bold>x</bol", "<bold>x</bol", ""},
      // Nested runs are applied in the order their closing tags appear.
      {"<b><i>x</i>y</b>", "xy", "i0-1 b0-2"},
      {"<red>a<blue>b</blue>c</red>", "abc", "blue1-2 red0-3"},
      // Runs still open at the end close there, in row order.
      {"<i>open to the end", "open to the end", "i0-15"},
      {"<blue>x<b>y", "xy", "b1-2 blue0-2"},
      {"<u>", "", "u0-0"},
      // Font sizes: digits only, the last size read is the one a run gets at its end.
      {"<fontsize=12>Big</font>", "Big", "size0-3@12"},
      {"<fontsize=1x2>a</font>", "a", "size0-1@12"},
      {"<fontsize=>a</font>", "a", "size0-1@0"},
      {"<fontsize=10>a<fontsize=20>b</font>", "ab", "size0-2@20"},
      {"<fontsize=20", "", "size0-0@20"},  // no '>': the tag takes the rest
      {"<fontsize=99999999999999999999>x</font>", "x", "size0-1@107374182"},
      // A tag inside a link target is part of the target.
      {"<link=a<b>c>x</link>", "c>x", "link0-3"},
      {"<link=no end", "", "link0-0"},
      {"<link=>empty</link>", "empty", "link0-5"},
  };
  for (const ParseCase& c : cases) {
    Parsed parsed = Parse(c.text);
    EXPECT_EQ(parsed.plain, c.plain) << c.text;
    EXPECT_EQ(parsed.runs, c.runs) << c.text;
  }
}

TEST(ParseMarkup, LinkTargets) {
  struct LinkCase {
    const char* text;
    std::vector<std::pair<int32_t, std::string>> links;
  };
  const LinkCase cases[] = {
      {"<link=#InstallDir#\\readme.txt>Read me</link>", {{0, "#InstallDir#\\readme.txt"}}},
      {"see <link=one>A</link> and <link=two>B</link>", {{4, "one"}, {10, "two"}}},
      // An empty target formats the run but registers nothing.
      {"<link=>empty</link>", {}},
      // The target of a second opening tag replaces the first one's.
      {"<link=first>a<link=second>b</link>", {{0, "second"}}},
      // A link left open at the end keeps its target, so a click opens it rather than
      // the visible words.
      {"<link=http://example.org/>Click here", {{0, "http://example.org/"}}},
      {"<link=no end", {{0, "no end"}}},
      // A closing tag without an opening one leaves nothing behind.
      {"x</link><link=t>y</link>", {{8, "t"}}},
  };
  for (const LinkCase& c : cases) EXPECT_EQ(Parse(c.text).links, c.links) << c.text;
}

TEST(ParseMarkup, TargetsOfEveryPaddingLength) {
  std::string text;
  std::vector<std::pair<int32_t, std::string>> expected;
  for (int length = 1; length <= 9; ++length) {
    std::string target(size_t(length), char('a' + length));
    text += "<link=" + target + ">L</link>";
    expected.emplace_back(length - 1, target);
  }
  MarkupText markup;
  ASSERT_TRUE(ParseMarkup(text.c_str(), MarkupPositions{}, &markup));
  EXPECT_EQ(ReadLinkList(markup.links.get()), expected);
  for (const auto& [position, target] : expected) {
    const char* found = FindTargetInList(markup.links.get(), position);
    ASSERT_NE(found, nullptr) << position;
    EXPECT_EQ(std::string(found), target);
  }
  EXPECT_EQ(FindTargetInList(markup.links.get(), 9), nullptr);
  EXPECT_EQ(FindTargetInList(nullptr, 0), nullptr);
}

TEST(ParseMarkup, PositionsAsRichEdit2CountsThem) {
  MarkupPositions rich_edit2;
  rich_edit2.line_break_is_one = true;
  rich_edit2.lead_byte = [](unsigned char byte) { return byte == 0x81; };
  struct PositionCase {
    const char* text;
    const char* plain;
    const char* byte_runs;
    const char* character_runs;
  };
  const PositionCase cases[] = {
      {"a\r\n\r\n<b>b</b>", "a\r\n\r\nb", "b5-6", "b3-4"},
      {"a\n<b>b</b>\r<i>c</i>", "a\nb\rc", "b2-3 i4-5", "b2-3 i4-5"},
      // The pair is in the plain text even when a tag stood between its bytes.
      {"\r<b>\n</b>x<i>y</i>", "\r\nxy", "b1-2 i3-4", "b1-1 i2-3"},
      {"\x81\x40<b>x</b>\x81\x81<i>y</i>", "\x81\x40x\x81\x81y", "b2-3 i5-6", "b1-2 i3-4"},
  };
  for (const PositionCase& c : cases) {
    Parsed bytes = Parse(c.text);
    Parsed characters = Parse(c.text, rich_edit2);
    EXPECT_EQ(bytes.plain, c.plain) << c.text;
    EXPECT_EQ(characters.plain, c.plain) << c.text;
    EXPECT_EQ(bytes.runs, c.byte_runs) << c.text;
    EXPECT_EQ(characters.runs, c.character_runs) << c.text;
  }
  // Link positions are what EN_LINK reports, so they are counted the same way.
  EXPECT_EQ(Parse("x\r\n<link=t>y</link>", rich_edit2).links,
            (std::vector<std::pair<int32_t, std::string>>{{2, "t"}}));
}

TEST(ParseMarkup, TextsLongerThanAnyFixedBuffer) {
  std::string text, plain;
  for (int i = 0; i < 20000; ++i) {
    text += "<b>x</b><";
    plain += "x<";
  }
  std::string target(5000, 't');
  text += "<link=" + target + ">end</link>";
  plain += "end";
  MarkupText markup;
  ASSERT_TRUE(ParseMarkup(text.c_str(), MarkupPositions{}, &markup));
  EXPECT_EQ(std::string(markup.plain.get()), plain);
  ASSERT_EQ(markup.run_count, 20001u);
  EXPECT_EQ(markup.runs.get()[19999].start, 39998u);
  EXPECT_EQ(markup.runs.get()[20000].row, fm::kLink);
  const char* found = FindTargetInList(markup.links.get(), int32_t(plain.size() - 3));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found), target);

  // Only links: the densest use of the link list's room.
  std::string links;
  for (int i = 0; i < 3000; ++i) links += "<link=ab></link>";
  Parsed parsed = Parse(links.c_str());
  EXPECT_EQ(parsed.links.size(), 3000u);
}

TEST(ParseMarkup, NullTextIsEmpty) {
  MarkupText markup;
  ASSERT_TRUE(ParseMarkup(nullptr, MarkupPositions{}, &markup));
  EXPECT_STREQ(markup.plain.get(), "");
  EXPECT_EQ(markup.run_count, 0u);
  EXPECT_EQ(markup.link_count, 0u);
}

// A plain licence text escaped by the builder shows exactly as written: the installer's
// parser gives the same characters back, and no run covers any of them.
TEST(EscapeMarkup, PlainTextShowsAsWritten) {
  const char* texts[] = {
      "<b>bold?</b> no", "<B>x</B>", "<link=http://x>here</link>", "a < b > c",
      "<<b>>", "</b> alone", "<fontsize=12>", "<red><green><blue><black><white>",
      "<u><s><i>", "ends with <", "", "no tags at all",
  };
  for (const char* text : texts) {
    std::string escaped = builder::EscapeMarkup(text);
    MarkupText out;
    ASSERT_TRUE(ParseMarkup(escaped.c_str(), MarkupPositions{}, &out)) << text;
    EXPECT_EQ(std::string(out.plain.get(), out.plain_length), text);
    for (size_t r = 0; r < out.run_count; ++r) {
      EXPECT_EQ(out.runs.get()[r].start, out.runs.get()[r].end) << text;
    }
    EXPECT_EQ(out.link_count, 0u) << text;
  }
}

TEST(FormatOfRun, EveryRow) {
  struct FormatCase {
    uint32_t row;
    uint32_t font_size;
    uint32_t mask, effects, color;
    int32_t height;
  };
  const FormatCase cases[] = {
      {fm::kBold, 0, 0x1, 0x1, 0, 0},
      {fm::kItalic, 0, 0x2, 0x2, 0, 0},
      {fm::kUnderline, 0, 0x4, 0x4, 0, 0},
      {fm::kStrikeOut, 0, 0x8, 0x8, 0, 0},
      {fm::kLink, 0, 0x20, 0x20, 0, 0},
      {fm::kFontSize, 12, 0x80000000, 0, 0, 240},
      {fm::kFontSize, kMarkupMaxFontSize, 0x80000000, 0, 0, 2147483640},
      {fm::kBlack, 0, 0x40000000, 0, 0x000000, 0},
      {fm::kWhite, 0, 0x40000000, 0, 0xFFFFFF, 0},
      {fm::kRed, 0, 0x40000000, 0, 0x0000FF, 0},
      {fm::kGreen, 0, 0x40000000, 0, 0x00FF00, 0},
      {fm::kBlue, 0, 0x40000000, 0, 0xFF0000, 0},
  };
  for (const FormatCase& c : cases) {
    MarkupFormat format = FormatOfRun(MarkupRun{c.row, 0, 1, c.font_size});
    EXPECT_EQ(format.mask, c.mask) << c.row;
    EXPECT_EQ(format.effects, c.effects) << c.row;
    EXPECT_EQ(format.color, c.color) << c.row;
    EXPECT_EQ(format.height, c.height) << c.row;
  }
}

TEST(LinkExtension, LastFourCharactersWhenTheyStartWithADot) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Product\\readme.txt", ".txt"}, {".txt", ".txt"},
      {"txt", ".htm"},                     {"", ".htm"},
      {"http://example.org", ".org"},      {"index.html", ".htm"},
      {"Click here", ".htm"},              {"archive.7z", ".htm"},
  };
  for (const auto& [text, extension] : cases) {
    char out[5] = "????";
    LinkExtension(text, out);
    EXPECT_STREQ(out, extension) << text;
  }
}

// A link list as the parser makes it, in a block the table may free.
uint8_t* ListOf(const char* text) {
  MarkupText markup;
  EXPECT_TRUE(ParseMarkup(text, MarkupPositions{}, &markup));
  EXPECT_GT(markup.link_count, 0u);
  return markup.links.release();
}

std::string TargetOf(const void* control, int32_t position) {
  const char* target = FindLinkTarget(control, position);
  return target ? target : "(none)";
}

TEST(LinkTable, SlotsReplaceFillAndDrop) {
  ClearLinkTable();
  int controls[kLinkTableSlots + 1];
  for (int i = 0; i < kLinkTableSlots; ++i) {
    StoreLinkList(&controls[i], ListOf(("<link=t" + std::to_string(i) + ">x</link>").c_str()));
  }
  EXPECT_EQ(TargetOf(&controls[0], 0), "t0");
  EXPECT_EQ(TargetOf(&controls[kLinkTableSlots - 1], 0), "t49");
  EXPECT_EQ(TargetOf(&controls[0], 1), "(none)");

  // Full: a new control is not registered (its list is freed); known ones still replace.
  StoreLinkList(&controls[kLinkTableSlots], ListOf("<link=late>x</link>"));
  EXPECT_EQ(TargetOf(&controls[kLinkTableSlots], 0), "(none)");
  StoreLinkList(&controls[7], ListOf("ab<link=new>x</link>"));
  EXPECT_EQ(TargetOf(&controls[7], 0), "(none)");
  EXPECT_EQ(TargetOf(&controls[7], 2), "new");

  // A text rendered again without links removes the old targets and frees the slot,
  // which the next new control takes.
  StoreLinkList(&controls[3], nullptr);
  EXPECT_EQ(TargetOf(&controls[3], 0), "(none)");
  StoreLinkList(&controls[kLinkTableSlots], ListOf("<link=late>x</link>"));
  EXPECT_EQ(TargetOf(&controls[kLinkTableSlots], 0), "late");
  EXPECT_EQ(g_link_table.slots[3].control, &controls[kLinkTableSlots]);

  EXPECT_EQ(TargetOf(nullptr, 0), "(none)");
  StoreLinkList(nullptr, ListOf("<link=t>x</link>"));  // freed, never registered
  EXPECT_EQ(TargetOf(nullptr, 0), "(none)");

  ClearLinkTable();
  for (const LinkTableSlot& slot : g_link_table.slots) {
    EXPECT_EQ(slot.control, nullptr);
    EXPECT_EQ(slot.links, nullptr);
  }
  EXPECT_EQ(TargetOf(&controls[7], 2), "(none)");
  ClearLinkTable();  // twice is harmless
}

}  // namespace
}  // namespace ferry::stub
