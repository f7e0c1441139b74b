// Inputs made to hurt the builder's readers: each case is a reproducer of a fault found
// by hand or by the fuzzers, kept so that it stays fixed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "builder/dir_source.h"
#include "builder/extract.h"
#include "builder/inspect.h"
#include "builder/io.h"
#include "builder/manifest.h"
#include "builder/model_check.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder_test_util.h"
#include "format/byte_reader.h"
#include "format/file_table.h"
#include "format/records.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using testing::FakeStub;
using testing::SampleBytes;
using testing::ScratchDir;
using Bytes = std::vector<uint8_t>;
namespace ft = format::file_table;
namespace vt = format::variant_table;

// Both helpers write little-endian byte by byte, so the records come out the same whatever the
// host's byte order.
void PutU16(Bytes& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void PutU32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A record is an eight-byte header (type, flags, body length) and the body. The length counts the
// body as stored; a compressed body announces its decoded size in its own first four bytes, which
// is what lets a tiny record claim a huge output.
Bytes RecordBytes(uint16_t type, uint16_t flags, const Bytes& body) {
  Bytes out;
  PutU16(out, type);
  PutU16(out, flags);
  PutU32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A small installer built by the builder, and its records read back.
struct Built {
  // The offsets in `view` count from the start of these bytes, so tests that cut and splice the
  // installer need the two together.
  Bytes installer;
  PackageView view;
};

// Packs one file of 1000 bytes. `extra_flags` are added to that file's entry in the model before
// the build, so they reach the file table through the normal writer and not by patching bytes.
Built SmallInstaller(const ScratchDir& dir, uint32_t extra_flags = 0) {
  dir.Write("one/a.txt", SampleBytes(1000, 4));
  Model m = ModelFromDirectory(dir.path() / "one", "Q", false);
  m.variants[0].files[0].flags |= extra_flags;
  BuildOptions o;
  o.stub = FakeStub();
  o.uninstaller = testing::FakeUninstaller();
  o.progress = false;
  Built b{BuildPackage(m, o).installer, {}};
  b.view = ParsePackage(b.installer, "setup.exe");
  return b;
}

// The installer with its records written again uncompressed, `change` applied to their
// list first (the EndRecord and payload stay as they were).
template <class Change>
Bytes Rewritten(const Built& b, Change change) {
  std::vector<std::pair<uint16_t, Bytes>> records;
  for (const RecordView& r : b.view.records) {
    // The view holds the decoded body, which is why the record can be written again with flags 0.
    // The EndRecord stays off the list, so `change` cannot touch it and it is not written twice.
    if (r.type != format::kEndRecord) records.emplace_back(r.type, r.body);
  }
  change(records);
  Bytes out(b.installer.begin(), b.installer.begin() + long(b.view.marker_offset + format::kMarkerSize));
  for (const auto& [type, body] : records) {
    Bytes r = RecordBytes(type, 0, body);
    out.insert(out.end(), r.begin(), r.end());
  }
  const RecordView& end = b.view.records.back();
  // Copies from the old EndRecord to the end of the installer, which brings the payload along.
  // This relies on the EndRecord being the last record in the view.
  out.insert(out.end(), b.installer.begin() + long(end.offset), b.installer.end());
  return out;
}

// Parses the bytes afresh before printing, so a test passes through the limits of both the reader
// and the inspection.
std::string Inspected(const Bytes& installer, bool json) {
  std::ostringstream out;
  PrintInspection(ParsePackage(installer, "setup.exe"), json, out);
  return out.str();
}

TEST(HostileInput, UnknownRecordsAreNotDecodedAndKnownOnesAreBoundedTogether) {
  ScratchDir dir;
  Built b = SmallInstaller(dir);
  // 16 records of an unknown type, each announcing 256 MiB of bzip2 output.
  Bytes bomb;
  PutU32(bomb, 256u << 20);
  // After the announced size come the method byte and the start of a bzip2 stream, then only
  // zeros. That is no valid block, so an attempt to decode the record would fail even if the
  // memory were there.
  bomb.insert(bomb.end(), {2, 'B', 'Z', 'h', '9'});
  bomb.resize(208, 0);
  Bytes installer(b.installer.begin(), b.installer.begin() + long(b.view.marker_offset + format::kMarkerSize));
  for (int i = 0; i < 16; ++i) {
    Bytes r = RecordBytes(0x1500, format::kRecordCompressed, bomb);
    installer.insert(installer.end(), r.begin(), r.end());
  }
  // The new records stand between the marker and the first original record; everything from that
  // record on follows unchanged, so the package is otherwise complete.
  installer.insert(installer.end(), b.installer.begin() + long(b.view.records[0].offset), b.installer.end());
  PackageView p = ParsePackage(installer, "setup.exe");
  // The announced size is still reported for an unknown record, while its body stays empty.
  EXPECT_EQ(p.records[0].decoded_size, 256u << 20);
  EXPECT_TRUE(p.records[0].body.empty());
  EXPECT_NE(Inspected(installer, false).find("files[0]"), std::string::npos);
  // Known records announcing 1.25 GiB together are refused before any is decoded.
  Bytes big(b.installer.begin(), b.installer.begin() + long(b.view.marker_offset + format::kMarkerSize));
  for (int i = 0; i < 5; ++i) {
    Bytes body;
    // Each record alone is under the limit of 1024 MiB; only the sum, 5 * 250 = 1250 MiB, goes
    // over it.
    PutU32(body, 250u << 20);
    // Just the method byte and a zlib header. Decoding this would fail with a different error, so
    // the expected message shows that the sizes are added up first.
    body.insert(body.end(), {1, 0x78, 0x9C});
    Bytes r = RecordBytes(format::kSideBitmaps, format::kRecordCompressed, body);
    big.insert(big.end(), r.begin(), r.end());
  }
  big.insert(big.end(), b.installer.begin() + long(b.view.records[0].offset), b.installer.end());
  try {
    ParsePackage(big, "setup.exe");
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("decode to more than 1024 MiB together"), std::string::npos) << e.what();
  }
}

TEST(HostileInput, InspectStaysFastAndBoundedOnHugeGroupsAndTables) {
  ScratchDir dir;
  Built b = SmallInstaller(dir, ft::kExternal);  // an entry with no payload to read
  Bytes installer = Rewritten(b, [](auto& records) {
    for (auto& [type, body] : records) {
      if (type == format::kVariantTable) {
        // All 13 message groups point at one group of 65,535 empty texts.
        uint32_t at = uint32_t(body.size());
        // The group is appended to the end of the table: a 16-bit count, then one zero byte for
        // each empty text. `at` was taken before the append and so is the group's offset.
        PutU16(body, 0xFFFF);
        body.insert(body.end(), 0xFFFF, 0);
        for (uint32_t g = 0; g < vt::kGroupCount; ++g) {
          // Overwrites each group's four-byte offset, little-endian. Some 64 KiB of table then
          // stand for 13 * 65535 = 851955 texts, so work done per text grows far beyond the size
          // of the input.
          for (int i = 0; i < 4; ++i) body[vt::kMessageGroups + 4 * g + i] = uint8_t(at >> (8 * i));
        }
      }
      if (type == format::kFileTable) {
        // 70,000 copies of the one entry.
        Bytes entry(body.begin() + 4, body.end());
        body.clear();
        PutU32(body, 70000);
        for (int i = 0; i < 70000; ++i) body.insert(body.end(), entry.begin(), entry.end());
      }
      if (type == format::kTitleText) body.clear();  // an empty title
    }
  });
  std::string json = Inspected(installer, true);
  // The listing stops after 65536 entries: 70000 - 65536 = 4464 remain.
  EXPECT_NE(json.find("(4464 more entries not listed)"), std::string::npos);
  EXPECT_NE(json.find("\"title_text\": \"\""), std::string::npos);
}

TEST(HostileInput, LinksToFoldersAreRefusedNotFollowed) {
  ScratchDir dir;
  dir.Write("product/a.txt", "a");
  // Each link points to the folder that contains it. Following them would lead to l1/l1, l1/l2 and
  // so on, with the number of paths doubling at each level.
  ASSERT_EQ(symlink(".", (dir.path() / "product" / "l1").c_str()), 0);
  ASSERT_EQ(symlink(".", (dir.path() / "product" / "l2").c_str()), 0);
  try {
    ModelFromDirectory(dir.path() / "product", "Q", false);
    ADD_FAILURE() << "followed the links";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("l1' is a link to a folder"), std::string::npos) << e.what();
  }
  // The same folder reached through a manifest's tree must be refused too, not just when it is
  // packed directly.
  dir.Write("ferry.toml", "[product]\nname = \"Q\"\n[[variant]]\n[[variant.trees]]\nsource = \"product\"\n");
  EXPECT_THROW(ReadManifest(dir.path() / "ferry.toml"), std::runtime_error);
  // A link to a file is an ordinary file of the product.
  std::filesystem::remove(dir.path() / "product" / "l1");
  // Both links have to go before the last check, since either one would make ModelFromDirectory
  // throw again.
  std::filesystem::remove(dir.path() / "product" / "l2");
  ASSERT_EQ(symlink("a.txt", (dir.path() / "product" / "b.txt").c_str()), 0);
  EXPECT_EQ(ModelFromDirectory(dir.path() / "product", "Q", false).variants[0].files.size(), 2u);
}

TEST(HostileInput, MoreThan99VolumesAreReadAndMoreThan9999AreNotWritten) {
  ScratchDir dir;
  dir.Write("one/a.bin", SampleBytes(40000, 9));
  Model m = ModelFromDirectory(dir.path() / "one", "Q", false);
  BuildOptions o;
  o.stub = FakeStub();
  o.uninstaller = testing::FakeUninstaller();
  o.progress = false;
  o.method = Method::kZlib;  // the size this test was measured with
  m.volume_size = 128;
  BuildResult r = BuildPackage(m, o);
  // Guards the rest of the test: if the data compressed too well, there would be no volume with a
  // three-digit number to look for.
  ASSERT_GT(r.volumes.size(), 99u);
  std::filesystem::create_directories(dir.path() / "out");
  WriteBuild(r, dir.path() / "out" / "setup.exe");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "setup.D100"));
  // Reads the package back from disk, so the reader has to find volumes past 99 by their file
  // names.
  ExtractVariant(ReadPackage(dir.path() / "out" / "setup.exe"), 0, dir.path() / "x");
  EXPECT_EQ(ReadWholeFile(dir.path() / "x" / "a.bin"), SampleBytes(40000, 9));
  // At least 100 volumes of 128 bytes were needed above, so the payload is longer than 99 * 128 =
  // 12672 bytes and volumes of one byte must pass 9999.
  m.volume_size = 1;  // one volume per payload byte
  try {
    BuildPackage(m, o);
    ADD_FAILURE() << "wrote more than 9999 volumes";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("more than 9999 volume files"), std::string::npos) << e.what();
  }
}

TEST(HostileInput, NamesWindowsCannotStoreAreRefused) {
  struct Case {
    std::vector<std::string> files;  // below the product folder
    std::string expected;
  } cases[] = {
      {{"a.txt", "A.TXT"}, "differ only in letter case"},
      {{"Docs/readme.txt", "docs/README.txt"}, "differ only in letter case"},
      {{"R\xC3\xA9sum\xC3\xA9.pdf", "R\xC3\x89SUM\xC3\x89.pdf"}, "differ only in letter case"},
      {{"nul.txt"}, "'nul.txt' is a device name"},
      {{"COM1"}, "'COM1' is a device name"},
      {{"lpt9.log"}, "device name"},
      {{"notes."}, "ends with a dot or a blank"},
      {{"dir /a.txt"}, "'dir ' ends with a dot or a blank"},
      {{"what?.txt"}, "a character Windows does not allow"},
      {{"caf\xE9.txt"}, "'caf\xE9.txt' is not valid UTF-8"},  // a Latin-1 name on disk
      {{"\xC0\xAF.txt"}, "not valid UTF-8"},                    // an overlong '/'
      {{std::string(240, 'x')}, "characters long below the install folder"},
  };
  // C3 A9 and C3 89 are the UTF-8 forms of a small and a capital e with an acute accent, so the
  // comparison of names has to fold case beyond ASCII. The name of 240 letters is one the build
  // system's disk can hold, yet too long below an install folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new folder for each case, or the bad names of earlier cases would still be there and cause
    // the error.
    ScratchDir dir;
    for (const std::string& f : c.files) dir.Write("p/" + f, "x");
    try {
      Model m = ModelFromDirectory(dir.path() / "p", "Q", false);
      // Both calls are inside the try, as a name may be refused while the folder is read or when
      // the model is finished.
      FinishModel(m);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  // What Windows does store: a device name inside a longer name, dots inside names.
  ScratchDir dir;
  // Only COM1 to COM9 are reserved, so com10 is an ordinary name, and the accented and Chinese
  // names are valid UTF-8.
  for (const char* f : {"console.txt", "com10", "a.b.c", "aux_notes/x.txt", "R\xC3\xA9sum\xC3\xA9.pdf",
                        "\xE6\x96\x87\xE6\xA1\xA3/\xE8\xAF\xB4\xE6\x98\x8E.txt"})
    dir.Write(std::string("p/") + f, "x");
  Model m = ModelFromDirectory(dir.path() / "p", "Q", false);
  EXPECT_NO_THROW(FinishModel(m));
}

}  // namespace
}  // namespace ferry::builder
