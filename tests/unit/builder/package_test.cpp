#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <sstream>

#include <nettle/sha2.h>

#include "builder/compress.h"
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
#include "format/page_layout.h"
#include "format/part_digests.h"
#include "format/records.h"
#include "format/setup_header.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using testing::FakeStub;
using testing::SampleBytes;
using testing::ScratchDir;
namespace sh = format::setup_header;
namespace vt = format::variant_table;
namespace ft = format::file_table;
namespace pl = format::page_layout;

std::vector<ft::FileEntry> Entries(const RecordView& table) {
  std::vector<ft::FileEntry> out;
  const auto& b = table.body;
  uint32_t count = format::LoadU32(b.data());
  EXPECT_TRUE(ft::TableInside(b.data(), b.size()));
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    ft::FileEntry e;
    if (!ft::ParseEntry(b.data(), b.size(), at, &e)) {
      ADD_FAILURE() << "entry " << i << " outside its table";
      break;
    }
    out.push_back(e);
    at += e.size;
  }
  EXPECT_EQ(at, b.size());  // the entries fill the record exactly
  return out;
}

std::string Message(const RecordView& table, uint32_t group, uint32_t index) {
  const auto& b = table.body;
  uint32_t at = format::LoadU32(b.data() + vt::kMessageGroups + 4 * group);
  const char* t = vt::GroupText(b.data(), b.size(), at, index);
  return t ? t : "(none)";
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("app/app.exe", SampleBytes(300000, 1));
    dir_.Write("app/data/big.dat", SampleBytes(200000, 2));
    dir_.Write("app/empty.txt", std::string());
    dir_.Write("image.exe", SampleBytes(5000, 3));
    dir_.Write("ferry.toml", R"(
[product]
name = "Quillmere"
[setup]
installed-key = { root = "HKLM", path = "Software\\Quillmere" }
[[variant]]
name = "Full"
pages = ["version", "welcome", "directory", "confirmation", "installing", "end"]
uninstaller = { image = "image.exe", name = "Uninstall.exe", extensions = ["gid"] }
[variant.messages]
"7.31" = "Quillmere is damaged."
[[variant.files]]
source = "app/app.exe"
destination = "system"
flags = ["shared-dll"]
[[variant.folders]]
name = "logs"
[[variant.trees]]
source = "app"
target = "files"
[[variant]]
name = "Lite"
[[variant.files]]
source = "app/data/big.dat"
method = "bzip2"
)");
  }

  BuildResult Build(unsigned threads = 2, uint64_t volume_size = 0,
                    const char* manifest = "ferry.toml") {
    Model m = ReadManifest(dir_.path() / manifest);
    m.volume_size = volume_size;
    BuildOptions o;
    o.stub = FakeStub();
    o.uninstaller = ferry::builder::testing::FakeUninstaller();
    o.threads = threads;
    o.progress = false;
    return BuildPackage(m, o);
  }

  ScratchDir dir_;
};

TEST_F(PackageTest, RecordsParseBackInTheirOrder) {
  BuildResult r = Build();
  PackageView p = ParsePackage(r.installer, "setup.exe");
  EXPECT_EQ(p.marker_offset, 20000u);
  std::vector<uint16_t> types;
  for (const RecordView& rec : p.records) types.push_back(rec.type);
  // SideBitmaps holds the builder's own side picture.
  // The second variant names no uninstaller and gets the image the first names, with its
  // own log extras; both get the "Uninstall" entry's values as registry values.
  EXPECT_EQ(types, (std::vector<uint16_t>{format::kSetupHeader, format::kSideBitmaps, format::kTitleText,
                                          format::kBackgroundStyle, format::kUninstallerImage,
                                          format::kProduct, format::kVariantTable, format::kUninstallExtras,
                                          format::kFileTable, format::kRegValues,
                                          format::kVariantTable, format::kUninstallExtras,
                                          format::kFileTable, format::kRegValues,
                                          format::kEndRecord}));
  EXPECT_EQ(p.payload_size, r.payload_size);
  EXPECT_EQ(p.payload_start + p.payload_size, r.installer.size());  // nothing after the payload
  EXPECT_EQ(p.records[3].decoded_size, format::kBackgroundStyleSize);
  EXPECT_EQ(p.uninstaller_image->body, SampleBytes(5000, 3));
  for (const RecordView& rec : p.records) {
    if (rec.flags & format::kRecordCompressed) {
      EXPECT_LT(rec.size, rec.decoded_size);
    }
  }
}

TEST_F(PackageTest, SetupHeaderOffsetsAndLayoutsLieInsideTheRecord) {
  PackageView p = ParsePackage(Build().installer, "setup.exe");
  const auto& b = p.setup_header->body;
  ASSERT_GE(b.size(), sh::kMinSize);
  auto u32 = [&](uint32_t at) { return format::LoadU32(b.data() + at); };
  EXPECT_EQ(u32(sh::kFlags), 0x56u);
  EXPECT_EQ(u32(sh::kFrameWidth), 490u);
  EXPECT_EQ(u32(sh::kInstalledKeyRoot), 0x80000002u);
  EXPECT_STREQ(format::TextAt(b.data(), b.size(), u32(sh::kInstalledKeyPath)), "Software\\Quillmere");
  EXPECT_EQ(u32(sh::kRequiredFile), 0u);  // absent
  // The button bar: Back, Next, Exit at the typical places of a 490 x 348 frame.
  ASSERT_EQ(u32(sh::kButtonBarControlCount), 3u);
  pl::ControlRecord next;
  ASSERT_TRUE(pl::ReadControlRecord(b.data(), b.size(), u32(sh::kButtonBarControls) + 32, &next));
  EXPECT_EQ(next.id, 1);
  EXPECT_EQ(next.left, 321);
  EXPECT_EQ(next.bottom, 36);
  // A layout for each page kind named by a sequence, and none for the others.
  for (uint32_t kind = 0; kind < sh::kPageKindCount; ++kind) {
    SCOPED_TRACE(kind);
    uint32_t at = u32(sh::kPageLayouts + 4 * kind);
    bool used = kind == 0 || kind == 3 || kind == 4 || kind == 5 || kind == 6 || kind == 10;
    EXPECT_EQ(at != 0, used);
    if (!at) continue;
    ASSERT_TRUE(format::RangeInside(b.size(), at, pl::kHeaderSize));
    uint16_t page_count = format::LoadU16(b.data() + at + pl::kPageControlCount);
    uint16_t banner_count = format::LoadU16(b.data() + at + pl::kBannerControlCount);
    uint32_t page_at = at + u32(at + pl::kPageControls), banner_at = at + u32(at + pl::kBannerControls);
    EXPECT_TRUE(format::RangeInside(b.size(), page_at, page_count * pl::kControlRecordSize));
    EXPECT_TRUE(format::RangeInside(b.size(), banner_at, banner_count * pl::kControlRecordSize));
    EXPECT_GT(page_count, 0);
    // A banner shows the page title (1046) and subtitle (1047).
    if (u32(at + pl::kBannerHeight) != 0) {
      ASSERT_EQ(banner_count, 2);
      pl::ControlRecord title;
      ASSERT_TRUE(pl::ReadControlRecord(b.data(), b.size(), banner_at, &title));
      EXPECT_EQ(title.id, 1046);
    }
  }
  // The Version page has one radio button per variant.
  uint32_t version = u32(sh::kPageLayouts + 4 * 10);
  EXPECT_EQ(format::LoadU16(b.data() + version + pl::kPageControlCount), 2 + 2);
}

TEST_F(PackageTest, VariantTablesCarryTheirTextsAndSettings) {
  PackageView p = ParsePackage(Build().installer, "setup.exe");
  ASSERT_EQ(p.variants.size(), 2u);
  const RecordView& full = *p.variants[0].table;
  const auto& b = full.body;
  for (uint32_t g = 0; g < vt::kGroupCount; ++g)
    EXPECT_TRUE(vt::GroupInside(b.data(), b.size(), format::LoadU32(b.data() + vt::kMessageGroups + 4 * g)));
  EXPECT_EQ(format::LoadU32(b.data() + vt::kVariantFlags), 0xE2u);
  EXPECT_EQ(format::LoadU32(b.data() + vt::kVariantFlags2), 0x20000000u);
  EXPECT_STREQ(format::TextAt(b.data(), b.size(), format::LoadU32(b.data() + vt::kVariantName)), "Full");
  EXPECT_STREQ(format::TextAt(b.data(), b.size(), format::LoadU32(b.data() + vt::kDefaultFolder)),
               "#Program Files#\\Quillmere");
  const uint8_t sequence[] = {10, 0, 3, 4, 5, 6, 255};
  EXPECT_EQ(0, std::memcmp(b.data() + vt::kPageSequence, sequence, sizeof sequence));
  EXPECT_EQ(Message(full, 7, 0), "Quillmere Install Program");
  EXPECT_EQ(Message(full, 7, 31), "Quillmere is damaged.");  // overridden
  EXPECT_EQ(Message(*p.variants[1].table, 7, 31), "This file contains invalid data.");
  EXPECT_EQ(Message(full, 7, 35), "Cannot install this program, a required file is missing.");
  EXPECT_EQ(Message(full, 7, 36), "(none)");  // group 7 holds 36 texts
  EXPECT_EQ(Message(full, 8, 3), "&Start");
  EXPECT_EQ(Message(full, 4, 3), "This program will install Quillmere into %s.");
  for (uint32_t i : {3u, 4u, 6u, 7u}) EXPECT_EQ(Message(full, 6, i), "") << i;  // see below
  EXPECT_EQ(Message(full, 9, 0), "(none)");  // group 9 is empty
  EXPECT_EQ(Message(full, 10, 0), "Version");
}

TEST_F(PackageTest, EndPageTextsOnlyForWhatCanBeViewedOrLaunched) {
  // The View button's texts (6.3, 6.6) need a document to view, the launch box's (6.4,
  // 6.7) a program to launch; a text the manifest sets stays as written.
  dir_.Write("ends.toml", R"(
[product]
name = "Quillmere"
[[variant]]
name = "View"
[[variant.files]]
source = "image.exe"
flags = ["view"]
event = 4
[[variant]]
name = "Launch"
[variant.messages]
"6.3" = "Notes are online."
[[variant.files]]
source = "image.exe"
event = 4
)");
  PackageView p = ParsePackage(Build(2, 0, "ends.toml").installer, "setup.exe");
  ASSERT_EQ(p.variants.size(), 2u);
  const RecordView& view = *p.variants[0].table;
  const RecordView& launch = *p.variants[1].table;
  EXPECT_EQ(Message(view, 6, 3), "Click 'View' to read the notes about Quillmere.");
  EXPECT_EQ(Message(view, 6, 6), "View");
  EXPECT_EQ(Message(view, 6, 4), "");
  EXPECT_EQ(Message(view, 6, 7), "");
  EXPECT_EQ(Message(launch, 6, 3), "Notes are online.");
  EXPECT_EQ(Message(launch, 6, 6), "");
  EXPECT_EQ(Message(launch, 6, 4), "Check the box below to start Quillmere now.");
  EXPECT_EQ(Message(launch, 6, 7), "Launch Quillmere");
}

TEST_F(PackageTest, FileTablesDescribeThePayload) {
  BuildResult r = Build();
  PackageView p = ParsePackage(r.installer, "setup.exe");
  auto full = Entries(*p.variants[0].files);
  ASSERT_EQ(full.size(), 1u + 1u + 1u + 3u);  // uninstaller, app, logs, the tree
  EXPECT_EQ(full[0].kind, ft::kKindUninstaller);
  EXPECT_STREQ(full[0].items[0], "Uninstall.exe");
  EXPECT_EQ(full[0].checksum, 0u);
  EXPECT_EQ(full[1].destination, 2u);
  EXPECT_EQ(full[1].flags & (ft::kSharedDll | ft::kSystemMask), ft::kSharedDll | ft::kSystemMask);
  EXPECT_TRUE(full[2].flags & ft::kFolderEntry);
  EXPECT_STREQ(full[2].items[0], "logs\\");
  EXPECT_STREQ(full[3].items[0], "files\\app.exe");
  EXPECT_STREQ(full[4].items[0], "files\\data\\big.dat");
  EXPECT_STREQ(full[5].items[0], "files\\empty.txt");
  EXPECT_EQ(full[5].stored_size, 1u);  // the method byte alone
  // Stored items follow each other in table order, identical content only once; each
  // decodes to its file.
  const uint8_t* payload = r.installer.data() + p.payload_start;
  uint32_t next = 0;
  for (const auto& e : full) {
    if (e.flags & ft::kFolderEntry) continue;
    if (e.payload_offset == next) {
      next += e.stored_size;
    } else {
      EXPECT_LT(e.payload_offset, next) << e.items[0] << " shares no earlier item";
    }
    std::vector<uint8_t> data;
    EXPECT_NO_THROW(DecodeStored(payload + e.payload_offset, e.stored_size, e.file_size, &data));
    if (!(e.kind & ft::kKindUninstaller)) {
      EXPECT_EQ(format::PayloadChecksum(data.data(), data.size(), 0), e.checksum);
    }
  }
  EXPECT_EQ(full[1].file_size, 300000u);
  EXPECT_EQ(full[1].checksum, full[3].checksum);  // the same file twice, stored once
  EXPECT_EQ(full[1].payload_offset, full[3].payload_offset);
  EXPECT_EQ(full[1].stored_size, full[3].stored_size);
  auto lite = Entries(*p.variants[1].files);
  ASSERT_EQ(lite.size(), 2u);
  EXPECT_TRUE(lite[0].kind & ft::kKindUninstaller);
  EXPECT_EQ(lite[1].payload_offset, full[4].payload_offset);  // identical data once, whatever its method
  // The uninstaller's data: record 4660, then an open end record header.
  std::vector<uint8_t> data;
  ASSERT_NO_THROW(DecodeStored(payload + full[0].payload_offset, full[0].stored_size, full[0].file_size, &data));
  ASSERT_GE(data.size(), 16u);
  EXPECT_EQ(format::LoadU16(data.data()), 0x1234);
  const uint8_t open_end[] = {0x7F, 0x7F, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(data.data() + data.size() - 8, open_end, 8));
  // UninstallExtras: the product's "Uninstall" key (4663: count, root key code 2 for
  // HKLM, counted path), the registry values the variant writes (4669: the "Uninstall"
  // entry's), the extensions (4665) and the values (4666).
  const auto& extras = p.variants[0].extras->body;
  EXPECT_EQ(format::LoadU16(extras.data()), 0x1237);
  uint32_t first_size = format::LoadU32(extras.data() + 4);
  EXPECT_EQ(format::LoadU32(extras.data() + 8), 1u);
  EXPECT_EQ(format::LoadU32(extras.data() + 12), 2u);
  std::string key(reinterpret_cast<const char*>(extras.data() + 18), format::LoadU16(extras.data() + 16));
  EXPECT_EQ(key, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmere");
  size_t values = 8 + first_size;
  EXPECT_EQ(format::LoadU16(extras.data() + values), 0x123D);
  size_t second = values + 8 + format::LoadU32(extras.data() + values + 4);
  EXPECT_EQ(format::LoadU16(extras.data() + second), 0x1239);
  size_t third = second + 8 + format::LoadU32(extras.data() + second + 4);
  EXPECT_EQ(format::LoadU16(extras.data() + third), 0x123A);
  EXPECT_EQ(format::LoadU32(extras.data() + third + 4), 12u);
  EXPECT_EQ(third + 8 + 12, extras.size());
}

TEST_F(PackageTest, VersionTestNeedsAVersionResource) {
  // The manifest asks for the version test on a file that is no Windows program.
  dir_.Write("ferry.toml", "[product]\nname = \"Q\"\n[[variant]]\n[[variant.files]]\n"
                           "source = \"app/app.exe\"\nflags = [\"check-version\"]\n");
  try {
    Build();
    ADD_FAILURE() << "built";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ferry.toml:5: variant[0].files[0].source: cannot read its "
                                         "version for the version test: not a Windows executable"),
              std::string::npos)
        << e.what();
  }
}

TEST(DirSource, EveryFileBelowTheFolderInAFixedOrder) {
  ScratchDir dir;
  // Byte order: capitals first ("C.txt" before "a.txt").
  for (const char* name : {"b.txt", "a/z.txt", "a/b/c.txt", "C.txt", "a.txt"}) dir.Write(std::string("d/") + name, name);
  Model m = ModelFromDirectory(dir.path() / "d", "Quillmere", true);
  FinishModel(m);
  EXPECT_EQ(m.setup.flags & sh::kSilent, sh::kSilent);
  EXPECT_EQ(m.variants[0].default_folder, "#Program Files#\\Quillmere");
  std::vector<std::string> names;
  for (const FileItem& f : m.variants[0].files) names.push_back(f.name);
  // Ferry's uninstaller first, as for every variant of a manifest.
  EXPECT_EQ(names, (std::vector<std::string>{"Uninstall.exe", "C.txt", "a.txt", "a\\b\\c.txt",
                                             "a\\z.txt", "b.txt"}));
}

TEST_F(PackageTest, BuildsAreReproducible) {
  BuildResult a = Build(1), b = Build(2), c = Build(5);
  EXPECT_EQ(a.installer, b.installer);
  EXPECT_EQ(a.installer, c.installer);
}

// The installer holds the first V payload bytes; each volume a u32 size and the next V.
TEST_F(PackageTest, VolumesSplitThePayload) {
  // A volume size no payload here reaches: the layout of a split payload (every file
  // stored whole, nothing shared), all of it in the installer.
  BuildResult whole = Build(2, 0xFFFFFFFFu);
  EXPECT_EQ(whole.shared_count, 0u);
  EXPECT_LT(Build(2, 0).payload_size + 1000, whole.payload_size) << "a single payload shares the repeated file";
  const uint64_t total = whole.payload_size;
  for (uint64_t v : {uint64_t(1000), uint64_t(65536), total - 1, total, total + 5}) {
    SCOPED_TRACE(v);
    BuildResult split = Build(2, v);
    PackageView p = ParsePackage(split.installer, "setup.exe");
    EXPECT_EQ(p.payload_size, std::min(v, total));
    EXPECT_EQ(split.volumes.size(), v >= total ? 0u : (total - v + v - 1) / v);
    std::vector<uint8_t> joined(split.installer.begin() + p.payload_start, split.installer.end());
    for (size_t k = 0; k < split.volumes.size(); ++k) {
      const auto& vol = split.volumes[k];
      uint32_t size = format::LoadU32(vol.data());
      EXPECT_EQ(size + 4u, vol.size());
      EXPECT_LE(size, v);
      if (k + 1 < split.volumes.size()) {
        EXPECT_EQ(size, v);
      }
      joined.insert(joined.end(), vol.begin() + 4, vol.end());
    }
    PackageView w = ParsePackage(whole.installer, "setup.exe");
    EXPECT_EQ(joined, std::vector<uint8_t>(whole.installer.begin() + w.payload_start, whole.installer.end()));
  }
}

TEST_F(PackageTest, ExtractReadsAcrossVolumes) {
  BuildResult split = Build(2, 4096);
  std::filesystem::create_directories(dir_.path() / "out");
  WriteBuild(split, dir_.path() / "out" / "setup.exe");
  ASSERT_TRUE(std::filesystem::exists(dir_.path() / "out" / "setup.D01"));
  PackageView p = ReadPackage(dir_.path() / "out" / "setup.exe");
  ExtractSummary s = ExtractVariant(p, 0, dir_.path() / "x");
  EXPECT_EQ(s.folders, 1u);
  EXPECT_EQ(ReadWholeFile(dir_.path() / "x" / "files" / "data" / "big.dat"), SampleBytes(200000, 2));
  EXPECT_EQ(ReadWholeFile(dir_.path() / "x" / "_system" / "app.exe"), SampleBytes(300000, 1));
  // The uninstaller is its image followed by its data.
  auto uninstaller = ReadWholeFile(dir_.path() / "x" / "Uninstall.exe");
  EXPECT_EQ(std::vector<uint8_t>(uninstaller.begin(), uninstaller.begin() + 5000), SampleBytes(5000, 3));
  // A missing volume is a clear error.
  std::filesystem::remove(dir_.path() / "out" / "setup.D03");
  try {
    ExtractVariant(p, 0, dir_.path() / "y");
    ADD_FAILURE() << "extracted without setup.D03";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("setup.D03' is missing"), std::string::npos) << e.what();
  }
}

// Files with the download flag leave the payload: each becomes a part named by a payload
// offset after the payload's end, listed with its SHA-256 in the PartDigests record, and
// written beside the installer under the name the installer asks the location for.
TEST_F(PackageTest, DownloadedPartsLeaveThePayload) {
  BuildResult plain = Build();
  std::vector<uint8_t> bytes = ReadWholeFile(dir_.path() / "ferry.toml");
  std::string manifest(bytes.begin(), bytes.end());
  auto replace = [&](const std::string& from, const std::string& to) {
    size_t at = manifest.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    manifest.replace(at, from.size(), to);
  };
  replace("installed-key = {", "download-location = \"http://h/q/part\"\ninstalled-key = {");
  replace("method = \"bzip2\"\n", "method = \"bzip2\"\nflags = [\"download\"]\n");
  replace("flags = [\"shared-dll\"]", "flags = [\"shared-dll\", \"download\"]");
  dir_.Write("ferry.toml", manifest);
  BuildResult r = Build();
  ASSERT_EQ(r.parts.size(), 2u);
  EXPECT_EQ(r.download_location, "http://h/q/part");
  PackageView p = ParsePackage(r.installer, "setup.exe");
  // Both downloaded files have identical copies in the tree, which keep their one stored
  // item in the payload: the payload stays as it was and the parts come on top (a
  // downloaded file is never stored once with payload data).
  EXPECT_EQ(r.payload_size, plain.payload_size);
  const RecordView* digests = nullptr;
  for (const RecordView& rv : p.records)
    if (rv.type == format::kPartDigests) digests = &rv;
  ASSERT_NE(digests, nullptr);
  for (const DownloadPart& part : r.parts) {
    SCOPED_TRACE(part.payload_offset);
    EXPECT_GE(part.payload_offset, r.payload_size);
    const uint8_t* digest = format::part_digests::FindPartDigest(
        digests->body.data(), digests->body.size(), part.payload_offset);
    ASSERT_NE(digest, nullptr);
    uint8_t expected[32];
    sha256_ctx sha;
    sha256_init(&sha);
    sha256_update(&sha, part.stored.size(), part.stored.data());
    sha256_digest(&sha, sizeof expected, expected);
    EXPECT_EQ(std::memcmp(digest, expected, 32), 0);
  }
  EXPECT_EQ(r.parts[1].payload_offset, r.parts[0].payload_offset + r.parts[0].stored.size());
  // The entries point at their parts; the part decodes to the file.
  int found = 0;
  for (const VariantView& v : p.variants) {
    for (const ft::FileEntry& e : Entries(*v.files)) {
      if (!(e.flags & ft::kDownload)) {
        EXPECT_LT(e.payload_offset + uint64_t(e.stored_size), r.payload_size + 1);
        continue;
      }
      ++found;
      const DownloadPart& part = r.parts[e.payload_offset == r.parts[0].payload_offset ? 0 : 1];
      EXPECT_EQ(e.payload_offset, part.payload_offset);
      EXPECT_EQ(e.stored_size, part.stored.size());
      std::vector<uint8_t> data;
      DecodeStored(part.stored.data(), part.stored.size(), e.file_size, &data);
      EXPECT_EQ(format::PayloadChecksum(data.data(), data.size(), 0), e.checksum);
    }
  }
  EXPECT_EQ(found, 2);

  std::filesystem::path out = dir_.path() / "out" / "setup.exe";
  std::filesystem::create_directories(out.parent_path());
  dir_.Write("out/setup-parts/part999999.bin", "stale");
  WriteBuild(r, out);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out/setup-parts/part999999.bin"));
  for (const DownloadPart& part : r.parts) {
    auto written = dir_.path() / "out/setup-parts" /
                   ("part" + std::to_string(part.payload_offset) + ".bin");
    EXPECT_EQ(ReadWholeFile(written), part.stored);
  }
  EXPECT_EQ(PartFileName("file://D:/parts/", 377), "377.bin");
  EXPECT_EQ(PartFileName("http://h/q/part", 0), "part0.bin");
  // Extracting skips what the payload does not hold.
  PackageView read = ReadPackage(out);
  ExtractSummary s = ExtractVariant(read, 1, dir_.path() / "x");
  EXPECT_EQ(s.skipped, 1u);
}

Model SmallModel(const ScratchDir& dir, const std::string& name) {
  dir.Write("one/a.txt", SampleBytes(1000, 4));
  Model m = ModelFromDirectory(dir.path() / "one", "Q", false);
  m.variants[0].files[0].name = name;
  return m;
}

BuildResult BuildWithStub(const Model& m, std::vector<uint8_t> stub) {
  BuildOptions o;
  o.stub = std::move(stub);
  o.uninstaller = ferry::builder::testing::FakeUninstaller();
  o.progress = false;
  return BuildPackage(m, o);
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

// A large item is first compressed in segments on all threads; it is kept raw only when
// no segment shrinks, and the outcome does not depend on the thread count.
TEST(LargeItems, KeptRawOnlyWhenNoSegmentShrinks) {
  constexpr size_t kMiB = 1 << 20;
  ScratchDir dir;
  auto random = RandomBytes(9 * kMiB, 1);
  auto tail = RandomBytes(8 * kMiB, 2);  // the last segment alone compresses
  tail.resize(9 * kMiB, 0);
  auto head = SampleBytes(kMiB, 3);  // the first segment compresses, the rest does not
  auto rest = RandomBytes(8 * kMiB, 4);
  head.insert(head.end(), rest.begin(), rest.end());
  auto below = RandomBytes(kTrialFrom - 1, 5);  // too small to be tried: compressed whole
  const std::pair<const char*, const std::vector<uint8_t>*> files[] = {
      {"random.bin", &random}, {"tail.bin", &tail}, {"head.bin", &head}, {"below.bin", &below}};
  for (const auto& [name, bytes] : files) dir.Write(std::string("big/") + name, *bytes);
  Model m = ModelFromDirectory(dir.path() / "big", "Q", false);
  auto build = [&](unsigned threads) {
    BuildOptions o;
    o.stub = FakeStub();
    o.uninstaller = ferry::builder::testing::FakeUninstaller();
    o.threads = threads;
    o.method = Method::kZlib;  // bzip2 on megabytes of random bytes is slow, and not what is tried here
    o.progress = false;
    return BuildPackage(m, o);
  };
  BuildResult r = build(3);
  EXPECT_EQ(r.installer, build(1).installer);
  PackageView p = ParsePackage(r.installer, "setup.exe");
  const uint8_t* payload = r.installer.data() + p.payload_start;
  const std::map<std::string, bool> raw = {
      {"below.bin", true}, {"head.bin", false}, {"random.bin", true}, {"tail.bin", false}};
  size_t seen = 0;
  for (const auto& e : Entries(*p.variants[0].files)) {
    auto expected = raw.find(e.items[0]);
    if (expected == raw.end()) continue;
    SCOPED_TRACE(e.items[0]);
    ++seen;
    ItemReader read = [&](uint64_t offset, size_t n, std::vector<uint8_t>* out) {
      if (offset + n > e.stored_size) return false;
      out->assign(payload + e.payload_offset + offset, payload + e.payload_offset + offset + n);
      return true;
    };
    EXPECT_EQ(IsRawItem(read, e.stored_size), expected->second);
    std::vector<uint8_t> data;
    ASSERT_NO_THROW(DecodeStored(payload + e.payload_offset, e.stored_size, e.file_size, &data));
    EXPECT_EQ(format::PayloadChecksum(data.data(), data.size(), 0), e.checksum);
  }
  EXPECT_EQ(seen, raw.size());
}

TEST(PackageStub, MarkerLandsInsideTheSearchWindow) {
  ScratchDir dir;
  Model m = SmallModel(dir, "a.txt");
  struct Case {
    size_t stub_size;
    bool accepted;
    uint64_t marker;
  } cases[] = {
      {0, false, 0},             // no program, so no execution level to set
      {100, true, 1020},         // padded: the marker never starts before 1020
      {1020, true, 1020},
      {199993, true, 199993},    // the marker ends at byte 199,999
      {199994, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stub_size);
    if (!c.accepted) {
      EXPECT_THROW(BuildWithStub(m, FakeStub(c.stub_size)), std::runtime_error);
      continue;
    }
    BuildResult r = BuildWithStub(m, FakeStub(c.stub_size));
    EXPECT_EQ(ParsePackage(r.installer, "setup.exe").marker_offset, c.marker);
  }
  // A stub that holds the marker bytes itself would make the installer read them as
  // its Package; before offset 1020 they are harmless.
  auto stub = FakeStub();
  std::memcpy(stub.data() + 5000, format::kMarker, format::kMarkerSize);
  EXPECT_THROW(BuildWithStub(m, stub), std::runtime_error);
  stub = FakeStub();
  std::memcpy(stub.data() + 500, format::kMarker, format::kMarkerSize);
  EXPECT_NO_THROW(BuildWithStub(m, stub));
}

TEST(PackageDamage, ClearErrorsNeverCrashes) {
  ScratchDir dir;
  BuildResult r = BuildWithStub(SmallModel(dir, "a.txt"), FakeStub());
  PackageView good = ParsePackage(r.installer, "setup.exe");
  auto expect_error = [](const std::vector<uint8_t>& bytes, const std::string& part) {
    try {
      ScratchDir out;
      PackageView p = ReadPackage(out.Write("setup.exe", bytes));
      ExtractVariant(p, 0, out.path() / "files");
      ADD_FAILURE() << "accepted; expected: " << part;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  };
  auto truncated = r.installer;
  truncated.pop_back();
  expect_error(truncated, "truncated: the EndRecord announces");
  expect_error(std::vector<uint8_t>(r.installer.begin(), r.installer.begin() + 20010), "before the EndRecord");
  expect_error(FakeStub(), "no Package");
  // A record whose size runs past the end of the file.
  auto oversized = r.installer;
  size_t first = good.records[0].offset;
  oversized[first + 7] = 0x7F;
  expect_error(oversized, "the file ends first");
  // A payload byte changed: the stored item no longer decodes, or decodes to other bytes.
  auto corrupt = r.installer;
  corrupt[good.payload_start + 20] ^= 0x55;
  expect_error(corrupt, "entry 0 'a.txt'");
  // Every truncation of the records fails cleanly.
  for (size_t n = good.marker_offset; n < good.payload_start; n += 7) {
    std::vector<uint8_t> cut(r.installer.begin(), r.installer.begin() + n);
    EXPECT_THROW(ParsePackage(cut, "setup.exe"), std::runtime_error);
  }
}

// Damage anywhere in the records: reading, inspecting and extracting either work or
// throw a runtime_error that says why; the sanitizer build checks that nothing reads out
// of bounds. The payload is intact, so whatever is extracted has the file's own bytes:
// damage never turns into a file with other contents.
TEST(PackageDamage, FlippedBytesInTheRecords) {
  ScratchDir dir;
  Model m = SmallModel(dir, "a.txt");
  m.variants[0].messages[{7, 31}] = "damaged";
  BuildOptions o;
  o.stub = FakeStub();
  o.uninstaller = ferry::builder::testing::FakeUninstaller();
  o.progress = false;
  o.method = Method::kBzip2;  // compressed records too
  BuildResult r = BuildPackage(m, o);
  PackageView good = ParsePackage(r.installer, "setup.exe");
  const std::vector<uint8_t> original = SampleBytes(1000, 4);
  std::mt19937 rng(11);
  int read_back = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    auto bad = r.installer;
    size_t span = good.payload_start - good.marker_offset;
    // A changed byte inside a compressed body (its decoded size, method byte or stream)
    // can never read back while the record headers are intact: the stream's own checks
    // or the size test refuse it. (A header change may clear the compressed flag, and
    // the body is then taken as plain bytes.)
    bool in_compressed_body = false, in_header = false;
    for (int i = 0; i < 3; ++i) {
      size_t at = good.marker_offset + rng() % span;
      bad[at] ^= uint8_t(1 + rng() % 255);
      for (const RecordView& rec : good.records) {
        uint64_t body = rec.offset + format::kRecordHeaderSize;
        if (at < body && at + format::kRecordHeaderSize >= body) in_header = true;
        if ((rec.flags & format::kRecordCompressed) && at >= body && at < body + rec.size)
          in_compressed_body = true;
      }
      if (at < good.marker_offset + format::kMarkerSize) in_header = true;
    }
    ScratchDir out;
    try {
      PackageView p = ReadPackage(out.Write("setup.exe", bad));
      std::ostringstream text;
      PrintInspection(p, round % 2 == 0, text);
      ExtractVariant(p, 0, out.path() / "files");
      ++read_back;
      EXPECT_FALSE(in_compressed_body && !in_header) << "a damaged compressed record was read back";
    } catch (const std::runtime_error& e) {
      EXPECT_GT(std::strlen(e.what()), 0u);
    }
    std::error_code ec;
    for (const auto& f : std::filesystem::recursive_directory_iterator(out.path() / "files", ec)) {
      if (f.is_regular_file()) {
        EXPECT_EQ(ReadWholeFile(f.path()), original) << f.path();
      }
    }
  }
  EXPECT_LT(read_back, 400);
}

TEST(PackageDamage, ExtractRefusesNamesThatLeaveTheFolder) {
  for (const char* name : {"..\\evil.txt", "sub\\..\\..\\evil.txt", "C:\\evil.txt", "\\evil.txt", "/evil.txt"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    // The builder refuses such names; a hand-made Package may still carry one.
    BuildResult r = BuildWithStub(SmallModel(dir, name), FakeStub());
    PackageView p = ParsePackage(r.installer, "setup.exe");
    try {
      ExtractVariant(p, 0, dir.path() / "out");
      ADD_FAILURE() << "extracted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("it would leave the folder"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil.txt"));
  }
}

}  // namespace
}  // namespace ferry::builder
