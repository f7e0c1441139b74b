/*
 * Checks how the stub finds the full name of a TrueType font and which program entries it runs at
 * an event. The font half builds files byte by byte with Font, damages some of them and reads them
 * back through FullName, which hands ReadFontFullName an in-memory source. The entry half runs a
 * table of flags and restart states through ProgramEntrySelected, then tries BuildCommandLine and
 * ViewExtension on literal paths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format/file_table.h"
#include "memory_source.h"
#include "system/fonts.h"
#include "system/programs.h"

using namespace ferry::stub;
namespace ft = ferry::format::file_table;

namespace {

// --- Font names ----------------------------------------------------------------------

void Big16(std::vector<uint8_t>& out, uint32_t v) {
  // TrueType numbers are stored high byte first. The casts drop whatever lies above 16 bits.
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
void Big32(std::vector<uint8_t>& out, uint32_t v) {
  // 0x00010000 is split into 0x0001 and 0x0000 and comes out as 00 01 00 00.
  Big16(out, v >> 16);
  Big16(out, v & 0xFFFF);
}

struct NameRecord {
  uint16_t platform;
  uint16_t name_id;
  std::string text;
};

// A TrueType file with `filler` directory records before "name" and a naming table of
// `records`, their strings stored one after the other.
std::vector<uint8_t> Font(const std::vector<NameRecord>& records, int filler = 2) {
  std::vector<uint8_t> out;
  int tables = filler + 1;
  Big32(out, 0x00010000);
  Big16(out, uint32_t(tables));
  Big16(out, 0), Big16(out, 0), Big16(out, 0);
  // The naming table directly follows the 12-byte header and the 16-byte directory records: with
  // two fillers, 12 + 16 * 3 = 60. The damage tests compute their patch positions from the same
  // sizes, so a layout change here must be carried over to them.
  uint32_t name_offset = 12 + 16 * uint32_t(tables);
  for (int i = 0; i < filler; ++i) {
    out.insert(out.end(), {'g', 'l', 'y', 'f'});
    Big32(out, 0), Big32(out, 0), Big32(out, 0);
  }
  out.insert(out.end(), {'n', 'a', 'm', 'e'});
  Big32(out, 0), Big32(out, name_offset), Big32(out, 0);
  Big16(out, 0);
  Big16(out, uint32_t(records.size()));
  // Start of the strings, counted from the naming table: 6 header bytes and 12 per record, so 18
  // for a single record.
  Big16(out, 6 + 12 * uint32_t(records.size()));
  uint32_t position = 0;
  for (const NameRecord& r : records) {
    Big16(out, r.platform), Big16(out, 0), Big16(out, 0), Big16(out, r.name_id);
    // String offsets count from the start of the string area: the first record gets 0, the second
    // the length of the first string.
    Big16(out, uint32_t(r.text.size())), Big16(out, position);
    position += uint32_t(r.text.size());
  }
  for (const NameRecord& r : records) out.insert(out.end(), r.text.begin(), r.text.end());
  return out;
}

std::string FullName(const std::vector<uint8_t>& font) {
  ferry::stub::testing::MemorySource source(font);
  char name[kFontNameBuffer];
  size_t length = ReadFontFullName(source, name);
  // The returned length must agree with the null-terminated text, also when there is no name and
  // both are 0.
  EXPECT_EQ(length, std::string(name).size());
  return name;
}

TEST(FontFullName, TakesTheLastMacintoshFullNameRecord) {
  EXPECT_EQ(FullName(Font({{1, 1, "Family"}, {1, 4, "First Full"}, {3, 4, "W"},
                           {1, 4, "Quill Sans Bold"}})),
            "Quill Sans Bold");
}

TEST(FontFullName, NoNameWithoutAMacintoshFullNameOrPastTheFortiethTable) {
  // Each record meets just half of the condition: platform 3 with name id 4, platform 1 with name
  // id 1.
  EXPECT_EQ(FullName(Font({{3, 4, "Windows only"}, {1, 1, "Family only"}})), "");
  // 39 fillers make "name" the 40th directory record, the last place where it is still found.
  EXPECT_EQ(FullName(Font({{1, 4, "Fortieth"}}, 39)), "Fortieth");
  EXPECT_EQ(FullName(Font({{1, 4, "Forty-first"}}, 40)), "");
  EXPECT_EQ(FullName(Font({})), "");
}

TEST(FontFullName, DamagedFilesGiveNoNameAndNeverReadOutside) {
  std::vector<uint8_t> font = Font({{1, 4, "Quill"}});
  // Eight bytes end inside the 12-byte header, before the directory begins.
  EXPECT_EQ(FullName(std::vector<uint8_t>(font.begin(), font.begin() + 8)), "");
  // A string running past the end of the file, then a name table past the end.
  std::vector<uint8_t> cut(font.begin(), font.end() - 2);
  // The record still promises 5 characters and only 3 are left; the name is refused whole, not
  // shortened to "Qui".
  EXPECT_EQ(FullName(cut), "");
  std::vector<uint8_t> far = font;
  // The "name" directory record starts at byte 44 and its offset field 8 bytes later. Changing the
  // high byte turns offset 60 into 0x7F00003C.
  far[12 + 16 * 2 + 8] = 0x7F;
  EXPECT_EQ(FullName(far), "");
  // A count of 65,535 name records in a file that holds one.
  std::vector<uint8_t> many = font;
  size_t header = 12 + 16 * 3;
  many[header + 2] = many[header + 3] = 0xFF;
  // Behind the one real record only 5 string bytes remain, too few for another 12-byte record. The
  // name found before the data ran out must survive.
  EXPECT_EQ(FullName(many), "Quill");
}

TEST(FontFullName, ANameWithoutRoomForTheSuffixIsPassedOver) {
  std::string longest(kFontNameBuffer - sizeof kTrueTypeSuffix, 'x');
  EXPECT_EQ(FullName(Font({{1, 4, longest}})), longest);
  // One character too many. The later record would otherwise win, but here the earlier name stays.
  EXPECT_EQ(FullName(Font({{1, 4, "Kept"}, {1, 4, longest + "x"}})), "Kept");
}

// --- Program entries -----------------------------------------------------------------

uint32_t Event(int n) { return uint32_t(n) << ft::kEventShift; }

// Flags of 0 carry event number 0, which matches none of the events tried.
TEST(ProgramEntries, EventKindAndRestartDecideWhatRuns) {
  const uint32_t view = ft::kView, later = ft::kAfterRestart;
  struct Case {
    uint32_t flags;
    ProgramEvent event;
    EntryFilter filter;
    bool post_restart, pending, runs;
  } cases[] = {
      {Event(1), kEventAfterInstall, kAllEntries, false, false, true},
      {Event(2), kEventAfterInstall, kAllEntries, false, false, false},  // another event
      {0, kEventAfterInstall, kAllEntries, false, false, false},         // not a program
      {Event(4), kEventLaunch, kRunEntriesOnly, false, false, true},
      {Event(4) | view, kEventLaunch, kRunEntriesOnly, false, false, false},
      {Event(4), kEventLaunch, kViewEntriesOnly, false, false, false},
      // Events 1 and 2: held back by a pending restart only with the flag; after the
      // restart only flagged entries run.
      {Event(1) | later, kEventAfterInstall, kAllEntries, false, true, false},
      {Event(1) | later, kEventAfterInstall, kAllEntries, false, false, true},
      {Event(1), kEventAfterInstall, kAllEntries, false, true, true},
      {Event(1) | later, kEventAfterInstall, kAllEntries, true, false, true},
      {Event(2), kEventEndPage, kAllEntries, true, false, false},
      // Event 3 and launched programs wait for a pending restart, then run after it.
      {Event(3), kEventAfterWizard, kAllEntries, false, true, false},
      {Event(3), kEventAfterWizard, kAllEntries, false, false, true},
      {Event(3), kEventAfterWizard, kAllEntries, true, false, true},
      {Event(4), kEventLaunch, kRunEntriesOnly, false, true, false},
      {Event(4), kEventLaunch, kRunEntriesOnly, true, false, true},
      // The view button opens its document even with a restart pending.
      {Event(4) | view, kEventLaunch, kViewEntriesOnly, false, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramEntrySelected(c.flags, c.event, c.filter, c.post_restart, c.pending), c.runs)
        << std::hex << "flags " << c.flags << " event " << c.event << " filter " << c.filter
        << " post-restart " << c.post_restart << " pending " << c.pending;
  }
}

TEST(ProgramEntries, CommandLinesAndViewExtensions) {
  // 16 bytes hold the 8-character path, a space, "/q x" and the null, 14 in all. "/quiet x" would
  // need 18, so that call fails and empties the buffer instead of leaving a shortened command.
  char line[16];
  EXPECT_TRUE(BuildCommandLine(line, sizeof line, "C:\\A.EXE", ""));
  EXPECT_STREQ(line, "C:\\A.EXE");
  EXPECT_TRUE(BuildCommandLine(line, sizeof line, "C:\\A.EXE", "/q x"));
  EXPECT_STREQ(line, "C:\\A.EXE /q x");
  EXPECT_FALSE(BuildCommandLine(line, sizeof line, "C:\\A.EXE", "/quiet x"));
  EXPECT_STREQ(line, "");

  // The extension starts at the last dot of the file name; a dot in a folder name does not count,
  // and a name without one gives ".".
  EXPECT_STREQ(ViewExtension("C:\\Hello\\readme.txt"), ".txt");
  EXPECT_STREQ(ViewExtension("C:\\Hello\\notes.v2.hello"), ".hello");
  EXPECT_STREQ(ViewExtension("C:\\Hello.d\\README"), ".");
}

}  // namespace
