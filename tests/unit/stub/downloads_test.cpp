// The portable halves of downloaded parts and of the relaunch: the names a part and a
// copy are known by, the "file://" locations, the progress of a transfer, and the
// command lines a relaunched or post-restart copy is started with.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "engine/downloads.h"
#include "format/part_digests.h"
#include "startup/relaunch.h"

namespace ferry::stub {
namespace {

namespace ft = format::file_table;
namespace pd = format::part_digests;

TEST(Downloads, PartAndRemoteNames) {
  char out[kPath];
  ASSERT_TRUE(PartFileName(out, sizeof out, "C:\\TEMP\\zutmp2", 377));
  EXPECT_STREQ(out, "C:\\TEMP\\zutmp2\\377.bin");
  ASSERT_TRUE(RemoteName(out, sizeof out, "http://example.com/q/part", 0));
  EXPECT_STREQ(out, "http://example.com/q/part0.bin");
  ASSERT_TRUE(RemoteName(out, sizeof out, "http://example.com/q/", 4294967295u));
  EXPECT_STREQ(out, "http://example.com/q/4294967295.bin");
  // A name that does not fit is refused whole, never cut into another name.
  std::string long_location(kPath - 6, 'x');
  EXPECT_FALSE(RemoteName(out, sizeof out, long_location.c_str(), 12345));
  EXPECT_STREQ(out, "");
  std::string long_folder(kPath - 6, 'f');  // 254 + "\\1.bin" is 260: no room for the NUL
  EXPECT_FALSE(PartFileName(out, sizeof out, long_folder.c_str(), 1));
}

TEST(Downloads, FileLocations) {
  struct Case {
    const char* remote;
    const char* path;  // null: refused
  };
  const Case cases[] = {
      {"file://D:/parts/377.bin", "D:\\parts\\377.bin"},
      {"file:///D:/parts/377.bin", "D:\\parts\\377.bin"},  // three slashes: the same folder
      {"FILE://c:\\parts\\1.bin", "c:\\parts\\1.bin"},
      {"file://\\\\server\\share\\1.bin", nullptr},  // no drive letter
      {"file://server/share/1.bin", nullptr},
      {"file://:/x.bin", nullptr},
      {"file:/D:/x.bin", nullptr},                   // not a file location
      {"http://example.com/D:/x.bin", nullptr},
  };
  for (const Case& c : cases) {
    char out[kPath];
    bool ok = FileLocationPath(out, sizeof out, c.remote);
    EXPECT_EQ(ok, c.path != nullptr) << c.remote;
    if (c.path) {
      EXPECT_STREQ(out, c.path) << c.remote;
    }
  }
  EXPECT_TRUE(IsFileLocation("File://x"));
  EXPECT_FALSE(IsFileLocation("file:/"));
  std::string long_path = "file://C:/" + std::string(kPath, 'p');
  char out[kPath];
  EXPECT_FALSE(FileLocationPath(out, sizeof out, long_path.c_str()));
}

TEST(Downloads, ProgressOfThePartsAndOfOneTransfer) {
  // Three parts of 100, 100 and 200 stored bytes: 0-25, 25-50, 50-100 per cent.
  const uint64_t total = 400;
  EXPECT_EQ(TransferPercent(0, 100, 0, total), 0);
  EXPECT_EQ(TransferPercent(0, 100, 100, total), 25);
  EXPECT_EQ(TransferPercent(0, 100, 200, total), 50);
  EXPECT_EQ(TransferPercent(0, 100, 400, total), 100);
  // Within one transfer: never past its end, even when the server sends too much.
  EXPECT_EQ(TransferPercent(25, 50, 2048, 4096), 37);
  EXPECT_EQ(TransferPercent(25, 50, 9999, 4096), 50);
  EXPECT_EQ(TransferPercent(25, 50, 10, 0), 50);
  // Sizes far beyond 32 bits stay exact enough and never overflow.
  const uint64_t huge = 300ull << 32;
  EXPECT_EQ(TransferPercent(0, 100, huge / 3, huge), 33);
  EXPECT_EQ(TransferPercent(0, 100, huge - 1, huge), 99);
}

TEST(Downloads, OnlyWrittenFileEntriesAreDownloaded) {
  ft::FileEntry entry;
  entry.flags = ft::kDownload;
  EXPECT_TRUE(IsDownloadEntry(entry));
  for (uint32_t other : {ft::kExternal, ft::kFolderEntry, ft::kSourceCopy}) {
    entry.flags = ft::kDownload | other;
    EXPECT_FALSE(IsDownloadEntry(entry)) << other;
  }
  entry.flags = ft::kDownload;
  entry.kind = ft::kKindPatch;  // its part holds the patch data
  EXPECT_TRUE(IsDownloadEntry(entry));
  entry.kind = ft::kKindUninstaller;
  EXPECT_FALSE(IsDownloadEntry(entry));
  entry.kind = 0;
  entry.flags = 0;
  EXPECT_FALSE(IsDownloadEntry(entry));
}

TEST(PartDigests, FoundByOffsetAndBoundedByTheRecord) {
  pd::PartDigest a, b;
  a.payload_offset = 10;
  a.digest[0] = 0xAA;
  b.payload_offset = 377;
  b.digest[31] = 0xBB;
  std::vector<uint8_t> body = pd::PartDigestsBody({a, b});
  ASSERT_EQ(body.size(), 4 + 2 * pd::kEntrySize);
  const uint8_t* found = pd::FindPartDigest(body.data(), body.size(), 377);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found[31], 0xBB);
  EXPECT_EQ(pd::FindPartDigest(body.data(), body.size(), 10)[0], 0xAA);
  EXPECT_EQ(pd::FindPartDigest(body.data(), body.size(), 11), nullptr);
  // A count larger than the record holds finds nothing, even the entries that fit.
  body[0] = 3;
  EXPECT_EQ(pd::FindPartDigest(body.data(), body.size(), 10), nullptr);
  body[0] = 0xFF;
  body[3] = 0xFF;
  EXPECT_EQ(pd::FindPartDigest(body.data(), body.size(), 10), nullptr);
  EXPECT_EQ(pd::FindPartDigest(body.data(), 3, 10), nullptr);
  EXPECT_EQ(pd::FindPartDigest(nullptr, 0, 10), nullptr);
}

TEST(Relaunch, CommandLines) {
  char out[2 * kPath + 32];
  ASSERT_TRUE(RelaunchCommand(out, sizeof out, "C:\\Temp\\_inst1.exe", "D:\\My Product\\setup.exe"));
  EXPECT_STREQ(out, "\"C:\\Temp\\_inst1.exe\" /S\"D:\\My Product\\setup.exe\" /DEL");
  // Variant index 2 with the launch choice off: /B3, /DEL and /N, each after one space,
  // then the scope of the installation.
  ASSERT_TRUE(AfterRestartCommand(out, sizeof out, "C:\\Temp\\_inst2.exe", 2, false, true));
  EXPECT_STREQ(out, "\"C:\\Temp\\_inst2.exe\" /B3 /DEL /N --current-user");
  ASSERT_TRUE(AfterRestartCommand(out, sizeof out, "C:\\Temp\\_inst2.exe", 0, true, false));
  EXPECT_STREQ(out, "\"C:\\Temp\\_inst2.exe\" /B1 /DEL --all-users");
  char small[16];
  EXPECT_FALSE(RelaunchCommand(small, sizeof small, "C:\\_inst1.exe", "D:\\setup.exe"));
  EXPECT_STREQ(small, "");
}

}  // namespace
}  // namespace ferry::stub
