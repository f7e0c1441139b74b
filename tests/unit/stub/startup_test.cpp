// Portable start-up pieces: the after-restart programs test over a FileTable, and the
// bounded text copies and memory primitives that every fixed buffer relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/memory.h"
#include "common/text.h"
#include "format/file_table.h"
#include "startup/startup.h"

namespace ferry::stub {
namespace {

using Bytes = std::vector<uint8_t>;

// A FileTable whose entries carry only the given flags (fixed part and nine empty items).
Bytes FileTableWithFlags(std::initializer_list<uint32_t> flags) {
  Bytes table(4, 0);
  table[0] = uint8_t(flags.size());
  for (uint32_t f : flags) {
    Bytes entry(format::file_table::kFixedSize + 9, 0);
    entry[0] = uint8_t(entry.size());
    std::memcpy(entry.data() + format::file_table::kFlags, &f, 4);
    table.insert(table.end(), entry.begin(), entry.end());
  }
  return table;
}

TEST(AfterRestartPrograms, EventCodesThatWantTheRestart) {
  const uint32_t kAfter = 0x80000000;
  auto event = [](uint32_t e) { return e << 24; };
  struct Case {
    std::initializer_list<uint32_t> flags;
    bool want;
  };
  const Case cases[] = {
      {{}, false},
      {{0}, false},
      {{event(0) | kAfter}, false},         // event 0 never qualifies
      {{event(1)}, false},
      {{event(2)}, false},
      {{event(1) | kAfter}, true},
      {{event(2) | kAfter}, true},
      {{event(3)}, true},
      {{event(4)}, true},
      {{event(7)}, true},
      {{0, event(1), event(3)}, true},      // any entry
  };
  for (const Case& c : cases) {
    Bytes table = FileTableWithFlags(c.flags);
    EXPECT_EQ(AfterRestartProgramsWanted(table.data(), uint32_t(table.size())), c.want)
        << table.size();
  }
  EXPECT_FALSE(AfterRestartProgramsWanted(nullptr, 0));  // no FileTable
  Bytes lying = FileTableWithFlags({0});
  lying[0] = 5;  // counts more entries than the record holds
  EXPECT_FALSE(AfterRestartProgramsWanted(lying.data(), uint32_t(lying.size())));
}

// Every row of the OsClass table, at both edges of each version range.
TEST(OsClass, FromPlatformAndVersion) {
  using namespace format::file_table;
  const uint32_t kWindows = 1, kNt = 2;
  struct Case {
    bool call_ok;
    uint32_t platform, major, minor, want;
  };
  const Case cases[] = {
      {false, kNt, 5, 1, kOsWin95},          // the call failed: whatever it left
      {true, 0, 4, 10, kOsWin95},            // Win32s
      {true, 3, 5, 1, kOsWin95},             // any other platform
      {true, kWindows, 3, 95, kOsWin95},     // major below 4
      {true, kWindows, 4, 0, kOsWin95},      // Windows 95
      {true, kWindows, 4, 1, kOsWin98},
      {true, kWindows, 4, 10, kOsWin98},     // Windows 98
      {true, kWindows, 4, 89, kOsWin98},
      {true, kWindows, 4, 90, kOsWinMe},     // Windows Me
      {true, kWindows, 4, 255, kOsWinMe},
      {true, kWindows, 5, 0, kOsWinMe},      // major above 4
      {true, kNt, 3, 51, kOsNt4},
      {true, kNt, 4, 0, kOsNt4},             // NT 4
      {true, kNt, 4, 90, kOsNt4},
      {true, kNt, 5, 0, kOsWin2000},         // Windows 2000
      {true, kNt, 6, 0, kOsWin2000},         // minor 0 at any later major too
      {true, kNt, 10, 0, kOsWin2000},
      {true, kNt, 5, 1, kOsXpOrLater},       // XP
      {true, kNt, 5, 2, kOsXpOrLater},
      {true, kNt, 6, 1, kOsXpOrLater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyOs(c.call_ok, c.platform, c.major, c.minor), c.want)
        << c.call_ok << " " << c.platform << " " << c.major << "." << c.minor;
  }
}

TEST(Text, CopiesNeverRunPastTheBuffer) {
  struct Case {
    const char* source;
    size_t capacity;
    const char* want;
  };
  const Case cases[] = {
      {"abc", 4, "abc"}, {"abcd", 4, "abc"}, {"", 4, ""}, {nullptr, 4, ""}, {"abc", 1, ""},
  };
  for (const Case& c : cases) {
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    size_t stored = CopyText(buffer, c.capacity, c.source);
    EXPECT_STREQ(buffer, c.want);
    EXPECT_EQ(stored, std::strlen(c.want));
    EXPECT_EQ(buffer[c.capacity], 'Z') << "wrote past the capacity";
  }
  char none[1] = {'Z'};
  EXPECT_EQ(CopyText(none, 0, "abc"), 0u);
  EXPECT_EQ(none[0], 'Z');

  char path[8] = "C:\\";
  EXPECT_EQ(AppendText(path, sizeof path, "dir"), 6u);
  EXPECT_STREQ(path, "C:\\dir");
  EXPECT_EQ(AppendText(path, sizeof path, "longer"), 7u);
  EXPECT_STREQ(path, "C:\\dirl");

  std::string long_path(300, 'x');
  char fixed[260];
  EXPECT_EQ(CopyText(fixed, sizeof fixed, long_path.c_str()), 259u);
}

TEST(Memory, AllocationsAndRepeatedFrees) {
  uint8_t* block = nullptr;
  ASSERT_TRUE(AllocateZeroed(0, &block));  // a size of 0 still yields a block
  ASSERT_NE(block, nullptr);
  Free(&block);
  EXPECT_EQ(block, nullptr);
  Free(&block);  // harmless
  char* text = nullptr;
  ASSERT_TRUE(AllocateZeroed(260, &text));
  EXPECT_EQ(std::string(text, 260), std::string(260, '\0'));
  Free(&text);
}

}  // namespace
}  // namespace ferry::stub
