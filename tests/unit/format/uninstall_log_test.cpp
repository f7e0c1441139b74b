/*
 * Checks the bytes of the uninstall log from writing to reading. The record writers return the
 * number of bytes used, or 0 when the buffer is too small, and the log in the reader test is
 * joined from such pieces under record headers. LogReader then hands out one header and body at a
 * time, and ReadFileList splits the body of a file list into its records. Both have to refuse
 * sizes and counts that do not match the bytes present. The flags of the end record tell a
 * complete log from an open one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/file_table.h"
#include "format/records.h"
#include "format/uninstall_log.h"

using namespace ferry::format;
using namespace ferry::format::uninstall_log;

namespace {

struct Decoded {
  std::string folder, name;
  uint8_t flags;
};

// Takes a file record apart by hand, so that a mistake shared by the library's writer and reader
// would still show. The layout is a 16-bit length and the folder, a 16-bit length and the name,
// then one flag byte, with no NULs. The bytes must form a whole record, since the lengths are used
// before `n` is checked.
Decoded Decode(const uint8_t* bytes, size_t n) {
  Decoded d;
  uint16_t folder = uint16_t(bytes[0] | bytes[1] << 8);
  d.folder.assign(reinterpret_cast<const char*>(bytes + 2), folder);
  const uint8_t* p = bytes + 2 + folder;
  uint16_t name = uint16_t(p[0] | p[1] << 8);
  d.name.assign(reinterpret_cast<const char*>(p + 2), name);
  // The parts must add up to the returned size exactly, which rules out padding or bytes left
  // over.
  EXPECT_EQ(n, 2u + folder + 2u + name + 1u);
  d.flags = p[2 + name];
  return d;
}

}  // namespace

TEST(UninstallFileRecord, FolderIsRelativeBelowTheInstallFolderAndAbsoluteElsewhere) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"C:\\App\\readme.txt", ".", "readme.txt"},
      {"C:\\App\\data\\x.bin", ".\\data", "x.bin"},
      {"c:\\app\\Data\\Deep\\x.bin", ".\\Data\\Deep", "x.bin"},  // prefix compared ignoring case
      {"C:\\Windows\\system32\\a.dll", "C:\\Windows\\system32", "a.dll"},
      {"C:\\Apple\\x.dll", "C:\\Apple", "x.dll"},  // a sibling with a longer name is outside
      {"C:\\App\\sub\\", ".\\sub", ""},            // a folder entry's path
  };
  for (const Case& c : cases) {
    uint8_t out[600];
    // The install folder is passed with its closing backslash, and in that form it is no prefix of
    // C:\Apple\x.dll. Below it the folder is written from "." on, with the letter case of the path
    // and not that of the install folder.
    size_t n = WriteFileRecord(out, sizeof out, c.path, "C:\\App\\", 0x05);
    ASSERT_GT(n, 0u) << c.path;
    Decoded d = Decode(out, n);
    EXPECT_EQ(d.folder, c.folder) << c.path;
    EXPECT_EQ(d.name, c.name) << c.path;
    EXPECT_EQ(d.flags, 0x05);
  }
}

TEST(UninstallFileRecord, RefusesToWritePastTheBuffer) {
  const char* path = "C:\\Other\\file.txt";
  uint8_t out[64];
  size_t full = WriteFileRecord(out, sizeof out, path, "C:\\App\\", 0);
  // "C:\Other" and "file.txt" have 8 characters each; two lengths and the flag byte bring the
  // record to 21 bytes.
  ASSERT_EQ(full, 2u + 8 + 2 + 8 + 1);
  for (size_t capacity = 0; capacity < full; ++capacity) {
    // The extra byte behind the permitted capacity is a guard that reveals a write one past the
    // end. It also gives capacity 0 a real buffer.
    std::vector<uint8_t> small(capacity + 1, 0xEE);
    EXPECT_EQ(WriteFileRecord(small.data(), capacity, path, "C:\\App\\", 0), 0u) << capacity;
    EXPECT_EQ(small[capacity], 0xEE) << "wrote past a buffer of " << capacity;
  }
}

TEST(UninstallFileRecord, CountedStringsKeepTheLengthModulo65536) {
  std::vector<char> text(65536 + 3, 'a');
  std::vector<uint8_t> out(70000);
  // 65539 does not fit in 16 bits and leaves 3, and just three characters are stored. The length
  // and the bytes behind it must agree, or a reader would lose its place in the record.
  EXPECT_EQ(WriteCountedString(out.data(), out.size(), text.data(), text.size()), 2u + 3);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(WriteCountedString(out.data(), out.size(), "", 0), 2u);
}

TEST(UninstallFlags, FromEntryFlagsAndDestination) {
  namespace ft = file_table;
  struct Case {
    uint32_t flags, destination;
    uint8_t expected;
  } cases[] = {
      {0, 0, 0},
      {ft::kSharedDll, 0, 0},  // shared in the install folder: no SharedDLLs count
      {ft::kSharedDll | ft::kSelfRegister, 2, 0x05},
      {0, 3, 0x02},
      {ft::kRefuseInUse, 1, 0x08},
      {ft::kSharedDll | ft::kSelfRegister | ft::kRefuseInUse, 3, 0x0F},
      {ft::kNotLogged | ft::kExternal, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileRecordFlags(c.flags, c.destination), c.expected)
        << std::hex << c.flags << " " << c.destination;
  }
}

TEST(UninstallLogEnd, OnlyAnEndRecordWithTheCompleteFlagCounts) {
  struct Case {
    uint16_t type, flags;
    bool complete;
  } cases[] = {
      {kEndRecord, 0x0002, true},
      {kEndRecord, 0x0003, true},
      {kEndRecord, 0x0000, false},
      {kUninstallFileList, 0x0002, false},
  };
  for (const Case& c : cases) {
    uint8_t bytes[8];
    WriteRecordHeader({c.type, c.flags, 0}, bytes);
    EXPECT_EQ(IsCompleteLogEnd(bytes), c.complete) << c.type << " " << c.flags;
  }
}

TEST(UninstallLogEnd, AHeaderAloneOpenOrComplete) {
  uint8_t open[8], complete[8];
  WriteLogEnd(0, open);
  WriteLogEnd(kLogComplete, complete);
  // The log ends with the 8-byte header alone and a size of 0, unlike the 12-byte form that
  // WriteEndRecord makes.
  const uint8_t expected_open[] = {0x7F, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const uint8_t expected_complete[] = {0x7F, 0x7F, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(open, expected_open, 8));
  EXPECT_EQ(0, std::memcmp(complete, expected_complete, 8));
  EXPECT_FALSE(IsCompleteLogEnd(open));
  EXPECT_TRUE(IsCompleteLogEnd(complete));
}

TEST(UninstallLogReader, WalksRecordsAndStopsAtOneThatRunsPastTheEnd) {
  std::vector<uint8_t> log;
  auto header = [&](uint16_t type, uint16_t flags, uint32_t size) {
    uint8_t bytes[8];
    WriteRecordHeader({type, flags, size}, bytes);
    log.insert(log.end(), bytes, bytes + 8);
  };
  uint8_t record[64];
  size_t n = WriteFileRecord(record, sizeof record, "C:\\App\\a.txt", "C:\\App\\", 0);
  // The body is the 32-bit count followed by the records, hence 4 + n.
  header(kUninstallFileList, 0, uint32_t(4 + n));
  const uint8_t count[4] = {1, 0, 0, 0};
  log.insert(log.end(), count, count + 4);
  log.insert(log.end(), record, record + n);
  header(kEndRecord, kLogComplete, 0);

  LogReader reader(log.data(), log.size());
  RecordHeader h;
  const uint8_t* body;
  ASSERT_TRUE(reader.Next(&h, &body));
  EXPECT_EQ(h.type, kUninstallFileList);
  int seen = 0;
  EXPECT_TRUE(ReadFileList(body, h.size, [](const FileRecord& r, void* c) {
    EXPECT_EQ(std::string(r.name, r.name_length), "a.txt");
    ++*static_cast<int*>(c);
  }, &seen));
  EXPECT_EQ(seen, 1);
  ASSERT_TRUE(reader.Next(&h, &body));
  EXPECT_EQ(h.type, kEndRecord);
  // Next also returns false at the regular end of the log. ok() is what tells that end from a
  // broken record.
  EXPECT_FALSE(reader.Next(&h, &body));
  EXPECT_TRUE(reader.ok());

  // A count that promises more records than the body holds is malformed, and so is a
  // body with bytes left over.
  EXPECT_FALSE(ReadFileList(log.data() + 8, 4 + n - 1, nullptr, nullptr));
  std::vector<uint8_t> extra(log.begin() + 8, log.begin() + 8 + 4 + n);
  extra.push_back(0);
  EXPECT_FALSE(ReadFileList(extra.data(), extra.size(), nullptr, nullptr));

  // A header whose size runs past the buffer stops the walk.
  log[4] = 0xFF;
  // Byte 4 is the low byte of the first header's size, which now claims 255 bytes where 23 follow.
  LogReader broken(log.data(), log.size());
  EXPECT_FALSE(broken.Next(&h, &body));
  EXPECT_FALSE(broken.ok());
}

namespace {

TEST(ShortcutRecord, DepthThenFolderAndNameAsCountedStrings) {
  uint8_t out[64];
  size_t n = WriteShortcutRecord(out, sizeof out, 1, "C:\\P\\A\\B", "app.lnk");
  // The depth takes one byte, and both strings carry a 16-bit length and no NUL.
  const uint8_t expected[] = {1, 8, 0, 'C', ':', '\\', 'P', '\\', 'A', '\\', 'B',
                              7, 0, 'a', 'p', 'p', '.', 'l', 'n', 'k'};
  ASSERT_EQ(n, sizeof expected);
  EXPECT_EQ(0, std::memcmp(out, expected, n));
}

TEST(ShortcutRecord, RefusesWhatDoesNotFitAndKeepsEmptyStrings) {
  uint8_t out[64];
  // Exactly fitting: 1 + (2 + 3) + (2 + 1) bytes.
  EXPECT_EQ(9u, WriteShortcutRecord(out, 9, 0, "C:\\", "x"));
  // A capacity of 8 is one byte short, 3 has no room for the folder's characters, and 0 has none
  // even for the depth.
  EXPECT_EQ(0u, WriteShortcutRecord(out, 8, 0, "C:\\", "x"));
  EXPECT_EQ(0u, WriteShortcutRecord(out, 3, 0, "C:\\", "x"));
  EXPECT_EQ(0u, WriteShortcutRecord(out, 0, 0, "", ""));
  ASSERT_EQ(5u, WriteShortcutRecord(out, 5, 2, "", ""));
  const uint8_t empty[] = {2, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(out, empty, 5));
  // The largest record for a path limit fits in the size the header promises.
  std::string folder(259, 'f'), name(259, 'n');
  // That is 1 + (2 + 259) + (2 + 259) = 523 bytes. Comparing for equality shows that the bound is
  // exact as well as sufficient.
  std::vector<uint8_t> big(MaxShortcutRecordSize(259));
  EXPECT_EQ(big.size(), WriteShortcutRecord(big.data(), big.size(), 0, folder.c_str(), name.c_str()));
}

}  // namespace
