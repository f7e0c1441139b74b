/*
 * Builds packages from small manifests, parses them again and checks the look that ends up in the
 * bytes: frame, font, button bar, page layouts and the side, banner and background pictures. A
 * test of the fixture hands manifest text to Build(), gets a PackageView, picks records with
 * Find() and page layouts with LayoutOf(), and reads fields by their offsets in the format. Two of
 * these tests also search the printed inspection for names and sizes. The last test needs no
 * package: it parses faulty manifests and checks the message of the ManifestError.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "builder/inspect.h"
#include "builder/manifest.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder/pictures.h"
#include "builder_test_util.h"
#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/page_layout.h"
#include "format/records.h"
#include "format/setup_header.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using format::LoadU16;
using format::LoadU32;
using testing::FakeStub;
using testing::ScratchDir;
namespace pl = format::page_layout;
namespace sh = format::setup_header;
namespace vt = format::variant_table;

// A w x h 24-bit BMP file of one colour.
std::vector<uint8_t> SolidBmp(int32_t w, int32_t h, uint8_t shade) {
  format::ByteWriter dib;
  // BMP rows are padded to a multiple of 4 bytes. A row of 2 pixels has 48 bits, (48 + 31) / 32
  // gives 2 words, so it takes 8 bytes instead of 6.
  uint32_t row = ((uint32_t(w) * 24 + 31) / 32) * 4;
  dib.U32(40);
  dib.I32(w);
  dib.I32(h);
  dib.U16(1);
  dib.U16(24);
  dib.U32(0);
  dib.U32(row * uint32_t(h));
  // Resolution and colour counts, four fields of 32 bits, stay 0 and complete the 40 bytes that
  // the first field announces.
  dib.Zeros(16);
  // The shade goes into the padding too, so the bytes after the header are all equal.
  for (int32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < row; ++x) dib.U8(shade);
  // The file goes through PictureFromFile() and BmpFileImage() before it is returned, which lets a
  // test compare the result directly with the body of a bitmap record.
  return BmpFileImage(PictureFromFile([&] {
    format::ByteWriter f;
    f.U8('B');
    f.U8('M');
    f.U32(uint32_t(14 + dib.size()));
    f.U32(0);
    // The pixels start after the file header of 14 bytes and the bitmap header of 40.
    f.U32(54);
    f.Bytes(dib.bytes());
    return f.Take();
  }()));
}

// A view of one page layout inside the setup header's bytes. It owns nothing, so the PackageView
// it came from must outlive it.
struct Layout {
  const uint8_t* at;
  uint32_t U32(uint32_t field) const { return LoadU32(at + field); }
  std::vector<pl::ControlRecord> Controls(bool banner) const {
    uint16_t count = LoadU16(at + (banner ? pl::kBannerControlCount : pl::kPageControlCount));
    uint32_t first = LoadU32(at + (banner ? pl::kBannerControls : pl::kPageControls));
    std::vector<pl::ControlRecord> out(count);
    // The view does not know how long the layout is, so 1 << 16 stands in as the bound for the
    // reader. Offsets count from the start of the layout, not of the setup header.
    for (uint16_t i = 0; i < count; ++i)
      EXPECT_TRUE(pl::ReadControlRecord(at, 1 << 16, first + i * pl::kControlRecordSize, &out[i]));
    return out;
  }
  // The result points into a static vector that the next call refills, whichever Layout makes it.
  // Finish with one control before looking for another, or copy it.
  const pl::ControlRecord* Find(uint16_t id, bool banner = false) const {
    static std::vector<pl::ControlRecord> keep;
    keep = Controls(banner);
    for (const auto& c : keep)
      if (c.id == id) return &c;
    return nullptr;
  }
};

class LookTest : public ::testing::Test {
 protected:
  // The manifests that name app.exe as a source need the file to exist, since parsing refuses a
  // missing source.
  void SetUp() override { dir_.Write("app.exe", "MZ"); }
  // Takes the text the whole way: written to disk, read as a Model, built with a fake stub and
  // uninstaller, and parsed back. A second call in the same test overwrites both ferry.toml and
  // installer_.
  PackageView Build(const std::string& manifest) {
    dir_.Write("ferry.toml", manifest);
    Model m = ReadManifest(dir_.path() / "ferry.toml");
    BuildOptions o;
    o.stub = FakeStub();
    o.uninstaller = ferry::builder::testing::FakeUninstaller();
    o.threads = 1;
    o.progress = false;
    installer_ = BuildPackage(m, o).installer;
    return ParsePackage(installer_, "setup.exe");
  }
  // Finds the nth record of a type, counted from 0. The && lets nth drop only on a record of the
  // right type: with nth = 1 the first match lowers it to 0 and the second is returned. The
  // pointer leads into p.records, so its distance from the start is the record's position.
  static const RecordView* Find(const PackageView& p, uint16_t type, size_t nth = 0) {
    for (const RecordView& r : p.records)
      if (r.type == type && nth-- == 0) return &r;
    return nullptr;
  }
  // The setup header holds a table of 32-bit offsets indexed by page kind, each counted from the
  // start of the header. An offset of 0 means that the kind has no layout, so call this for kinds
  // that should have one.
  static Layout LayoutOf(const PackageView& p, int kind) {
    const auto& b = p.setup_header->body;
    uint32_t at = LoadU32(b.data() + sh::kPageLayouts + 4 * kind);
    EXPECT_NE(at, 0u) << "no layout for page kind " << kind;
    return Layout{b.data() + at};
  }
  // The page numbers sit in an array of fixed size. An end marker closes a shorter sequence, while
  // one that fills the array ends at its size.
  static std::vector<uint8_t> Pages(const PackageView& p, size_t variant) {
    std::vector<uint8_t> out;
    const auto& b = p.variants[variant].table->body;
    for (size_t i = 0; i < vt::kPageSequenceSize && b[vt::kPageSequence + i] != vt::kPageSequenceEnd; ++i)
      out.push_back(b[vt::kPageSequence + i]);
    return out;
  }
  std::string Inspect(const PackageView& p) {
    std::ostringstream out;
    PrintInspection(p, true, out);
    return out.str();
  }

  ScratchDir dir_;
  // The bytes of the package built last, kept as long as the fixture so that they outlive the call
  // to Build().
  std::vector<uint8_t> installer_;
};

// The text ends inside the table of the file entry. Whatever a test appends must open a table of
// its own first, or its keys would count as keys of that file.
const char kNameOnly[] = "[product]\nname = \"Quillmere\"\n[[variant]]\n[[variant.files]]\nsource = \"app.exe\"\n";

TEST_F(LookTest, NameOnlyManifestGetsTheWholeDefaultLook) {
  PackageView p = Build(kNameOnly);
  EXPECT_EQ(Pages(p, 0), (std::vector<uint8_t>{0, 3, 4, 5, 6}));
  const auto& h = p.setup_header->body;
  EXPECT_EQ(LoadU32(h.data() + sh::kFlags), sh::kFullScreen | sh::kGradient | sh::kOverlappedWindow | sh::kTilePicture);
  EXPECT_EQ(LoadU32(h.data() + sh::kFrameWidth), 490u);
  EXPECT_EQ(LoadU32(h.data() + sh::kFrameHeight), 348u);
  // The font is stored as a LOGFONTA: the height comes first and is signed, and a negative one
  // asks for the height of the characters without the internal leading. The face name follows five
  // 32-bit fields and eight single bytes, hence the 28 below.
  EXPECT_EQ(int32_t(LoadU32(h.data() + sh::kFont)), -11);
  EXPECT_STREQ(reinterpret_cast<const char*>(h.data() + sh::kFont + 28), "Arial");
  EXPECT_EQ(LoadU32(h.data() + sh::kButtonBarHeight), 48u);
  // The button bar: Back, Next (the default push button), Exit.
  ASSERT_EQ(LoadU32(h.data() + sh::kButtonBarControlCount), 3u);
  std::vector<uint16_t> buttons;
  for (uint32_t i = 0; i < 3; ++i) {
    pl::ControlRecord c;
    // Control records lie 32 bytes apart, so the three buttons start at 0, 32 and 64 from the
    // first.
    ASSERT_TRUE(pl::ReadControlRecord(h.data(), h.size(), LoadU32(h.data() + sh::kButtonBarControls) + 32 * i, &c));
    buttons.push_back(c.id);
    // The low four bits of a button's style hold its type, so the mask keeps style bits such as
    // WS_VISIBLE out of the comparison.
    EXPECT_EQ(c.style & 0xF, c.id == 1 ? 1u : 0u) << c.id;  // BS_DEFPUSHBUTTON on Next only
  }
  EXPECT_EQ(buttons, (std::vector<uint16_t>{1045, 1, 2}));
  // Every page of the sequence has a layout; Welcome and End show the side picture,
  // the others a banner with the page title and subtitle.
  const RecordView* side = Find(p, format::kSideBitmaps);
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(LoadU32(side->body.data()), 1u);
  // The record starts with the number of pictures, followed by their offsets from the start of the
  // body. What an offset leads to is a bitmap header without a file header: width at 4, height at
  // 8.
  const uint8_t* dib = side->body.data() + LoadU32(side->body.data() + 4);
  EXPECT_EQ(LoadU32(dib + 4), 164u);        // the side pane's width
  EXPECT_EQ(LoadU32(dib + 8), 348u - 48u);  // the frame above the button bar
  for (int kind : {0, 3, 4, 5, 6}) {
    SCOPED_TRACE(kind);
    Layout l = LayoutOf(p, kind);
    if (kind == 0 || kind == 6) {
      EXPECT_EQ(l.U32(pl::kSideWidth), 164u);
      EXPECT_EQ(l.U32(pl::kSidePicture), 1u);
      EXPECT_EQ(l.U32(pl::kBannerHeight), 0u);
    } else {
      EXPECT_EQ(l.U32(pl::kSideWidth), 0u);
      EXPECT_EQ(l.U32(pl::kBannerHeight), 58u);
      EXPECT_NE(l.Find(1046, true), nullptr);
      EXPECT_NE(l.Find(1047, true), nullptr);
    }
    EXPECT_FALSE(l.Controls(false).empty());
  }
  // Kinds outside the sequence get no layout: this manifest has no licence and a single variant,
  // so neither the licence page nor the version page is needed.
  for (int kind : {1, 2, 10}) EXPECT_EQ(LoadU32(h.data() + sh::kPageLayouts + 4 * kind), 0u);
  EXPECT_NE(Find(p, format::kTitleText), nullptr);
  EXPECT_EQ(Find(p, format::kResolutionList), nullptr);
}

TEST_F(LookTest, LicenceFileAndSeveralVariantsExtendTheDefaultSequence) {
  // A byte order mark, bare line feeds and a final newline. The message below must have lost the
  // mark and the last newline and have CR LF between its lines.
  dir_.Write("LICENSE.txt", "\xEF\xBB\xBFUse it.\nShare it.\n");
  PackageView p = Build(
      "[product]\nname = \"Q\"\nlicense = \"LICENSE.txt\"\n"
      "[[variant]]\nname = \"Full\"\n"
      "[[variant]]\nname = \"Lite\"\n[variant.messages]\n\"2.3\" = \"\"\n");
  // Page 2 shows the licence and page 10 offers the variants. The second variant sets message 2.3
  // to an empty text, which overrides the product's licence and drops page 2 from its sequence
  // alone.
  EXPECT_EQ(Pages(p, 0), (std::vector<uint8_t>{0, 10, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Pages(p, 1), (std::vector<uint8_t>{0, 10, 3, 4, 5, 6}));  // its own empty licence
  const auto& t = p.variants[0].table->body;
  // Message groups are found through a table of 32-bit offsets, so group 2 has its entry at byte
  // 8. Text 3 of that group is message 2.3, the licence.
  uint32_t group = LoadU32(t.data() + vt::kMessageGroups + 4 * 2);
  EXPECT_EQ(vt::GroupText(t.data(), t.size(), group, 3), std::string("Use it.\r\nShare it."));
  Layout version = LayoutOf(p, 10);
  EXPECT_NE(version.Find(1021), nullptr);
  EXPECT_NE(version.Find(1022), nullptr);
  // Two variants give the controls 1021 and 1022, and no third one.
  EXPECT_EQ(version.Find(1023), nullptr);
  EXPECT_NE(LayoutOf(p, 2).Find(1001), nullptr);
}

TEST_F(LookTest, LayoutKeysReachTheSetupHeaderAndInspect) {
  // The two pictures differ in width, 120 and 40, so that the inspection at the end can tell them
  // apart.
  dir_.Write("art/side.bmp", SolidBmp(120, 300, 0x40));
  dir_.Write("art/logo.bmp", SolidBmp(40, 40, 0x80));
  PackageView p = Build(std::string(kNameOnly) +
      "[setup]\nside-picture = \"art/side.bmp\"\n"
      "[layouts.welcome]\n"
      "side-width = 120\nside-color = \"#102030\"\npage-color = \"#FFFFFF\"\ntext-color = 255\n"
      "flags = [\"side-separator\", \"side-picture-frame\"]\n"
      "[[layouts.welcome.controls]]\nid = 1000\nrect = [10, 10, 300, 40]\ntext = \"<b>Hi</b>\"\n"
      "[[layouts.welcome.controls]]\nid = 1003\nremove = true\n"
      "[[layouts.welcome.controls]]\nid = 1100\nclass = \"static\"\nrect = [10, 250, 200, 270]\n"
      "style = [\"SS_CENTER\", \"WS_BORDER\"]\nex-style = [\"WS_EX_STATICEDGE\"]\n"
      "[layouts.directory]\nbanner-picture = \"art/logo.bmp\"\nbanner-height = 50\n"
      "replace-controls = true\nedit-color = \"system\"\n"
      "[[layouts.directory.controls]]\nid = 1004\nclass = \"edit\"\nrect = [16, 20, 300, 42]\n"
      "[[layouts.directory.banner-controls]]\nid = 1046\ntext = \"Where to?\"\n"
      "[[layouts.button-bar.controls]]\nid = 2\nvisible = false\n"
      "[[layouts.button-bar.controls]]\nid = 1045\nrect = [0, 10, 70, 33]\n");
  // Two pictures from files, numbered in the order they were named; no default one.
  const RecordView* side = Find(p, format::kSideBitmaps);
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(LoadU32(side->body.data()), 2u);

  Layout w = LayoutOf(p, 0);
  EXPECT_EQ(w.U32(pl::kSideWidth), 120u);
  // A COLORREF has red in its lowest byte, so "#102030" is stored as 0x00302010. A plain integer
  // such as the 255 of text-color is taken as it is.
  EXPECT_EQ(w.U32(pl::kSideColor), 0x00302010u);
  EXPECT_EQ(w.U32(pl::kPageColor), 0x00FFFFFFu);
  EXPECT_EQ(w.U32(pl::kTextColor), 255u);
  EXPECT_EQ(w.U32(pl::kFlags), pl::kSideSeparator | pl::kSidePictureFrame);
  EXPECT_EQ(w.U32(pl::kSidePicture), 1u);
  const pl::ControlRecord* title = w.Find(1000);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->kind, pl::kRichEdit);  // moved, not changed otherwise
  EXPECT_EQ((std::array<int32_t, 4>{title->left, title->top, title->right, title->bottom}),
            (std::array<int32_t, 4>{10, 10, 300, 40}));
  EXPECT_EQ(w.Find(1003), nullptr);
  const pl::ControlRecord* added = w.Find(1100);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->kind, pl::kStatic);
  // The manifest names just SS_CENTER (0x1) and WS_BORDER (0x00800000); WS_CHILD and WS_VISIBLE
  // are added to a new control without being asked for.
  EXPECT_EQ(added->style, 0x40000000u | 0x10000000u | 0x1u | 0x00800000u);  // child, visible
  EXPECT_EQ(added->ex_style, 0x20000u);
  // The default controls of the End page keep the default side width.
  EXPECT_EQ(LayoutOf(p, 6).U32(pl::kSideWidth), 164u);

  Layout d = LayoutOf(p, 3);
  EXPECT_EQ(d.U32(pl::kBannerPicture), 2u);
  EXPECT_EQ(d.U32(pl::kBannerHeight), 50u);
  // The manifest gives no flags for this page, so these are the defaults that apply with a banner
  // picture.
  EXPECT_EQ(d.U32(pl::kFlags), pl::kBannerSeparator | pl::kBannerCenterPicture | pl::kBannerPictureRight);
  // With replace-controls the default controls go, and the edit field of the manifest is all that
  // remains.
  ASSERT_EQ(d.Controls(false).size(), 1u);
  const pl::ControlRecord* banner_title = d.Find(1046, true);
  ASSERT_NE(banner_title, nullptr);
  // The right edge may be at most 434: the frame's 490 less the picture's 40 and a margin of 16.
  EXPECT_LE(banner_title->right, 490 - 40 - 16);  // leaves room for the picture at the right

  // Texts of controls become the variant's messages.
  const auto& t = p.variants[0].table->body;
  // Control 1000 of Welcome shows message 0.2. The banner title of the directory page is message
  // 3.0, whose group entry lies 12 bytes into the table, at 4 * 3.
  EXPECT_EQ(vt::GroupText(t.data(), t.size(), LoadU32(t.data() + vt::kMessageGroups), 2), std::string("<b>Hi</b>"));
  EXPECT_EQ(vt::GroupText(t.data(), t.size(), LoadU32(t.data() + vt::kMessageGroups + 12), 0), std::string("Where to?"));

  const auto& h = p.setup_header->body;
  pl::ControlRecord exit_button, back;
  uint32_t bar = LoadU32(h.data() + sh::kButtonBarControls);
  ASSERT_TRUE(pl::ReadControlRecord(h.data(), h.size(), bar, &back));
  // Exit is the third record of the bar, two records of 32 bytes after Back. Changing a button
  // keeps its place in the order.
  ASSERT_TRUE(pl::ReadControlRecord(h.data(), h.size(), bar + 64, &exit_button));
  EXPECT_EQ(back.left, 0);
  // 0x10000000 is WS_VISIBLE: visible = false keeps the record and clears this bit.
  EXPECT_EQ(exit_button.style & 0x10000000u, 0u);

  std::string json = Inspect(p);
  for (const char* want : {"\"flags\": \"side-separator|side-picture-frame\"", "\"class\": \"static\"",
                           "\"side_bitmaps\"", "\"width\": 120", "\"width\": 40", "\"banner_picture\": 2"})
    EXPECT_NE(json.find(want), std::string::npos) << want;
}

TEST_F(LookTest, BackgroundPicturesFollowTheirResolutionList) {
  // Sizes and shades all differ, so a picture stored in the wrong place cannot pass for another.
  dir_.Write("bg-small.bmp", SolidBmp(64, 48, 1));
  dir_.Write("bg-large.bmp", SolidBmp(128, 96, 2));
  dir_.Write("bg-wide.bmp", SolidBmp(160, 48, 3));
  PackageView p = Build(std::string(kNameOnly) +
      "[[background]]\npicture = \"bg-small.bmp\"\nscreen = [640, 480]\n"
      "[[background]]\npicture = \"bg-large.bmp\"\nscreen = [1024, 768]\n"
      "[[background]]\npicture = \"bg-wide.bmp\"\n");
  const RecordView* list = Find(p, format::kResolutionList);
  ASSERT_NE(list, nullptr);
  std::vector<uint32_t> body(list->body.size() / 4);
  for (size_t i = 0; i < body.size(); ++i) body[i] = LoadU32(list->body.data() + 4 * i);
  // The list holds the number of pictures and then a width and a height for each, 7 words for
  // three pictures.
  EXPECT_EQ(body, (std::vector<uint32_t>{3, 640, 480, 1024, 768, 160, 48}));  // the picture's own size
  size_t list_at = size_t(list - p.records.data());
  for (size_t k = 0; k < 3; ++k) {
    const RecordView* bmp = Find(p, format::kBackgroundBitmap, k);
    ASSERT_NE(bmp, nullptr);
    // The pictures must come after the list and in its order: the kth bitmap belongs to the kth
    // pair, and the two are linked by nothing but this position.
    EXPECT_GT(size_t(bmp - p.records.data()), list_at);
    // A comparison of whole bodies, with the shade k + 1 as written above; k = 1 must be the
    // picture of 128 by 96 filled with 2.
    EXPECT_EQ(bmp->body, SolidBmp(k == 0 ? 64 : k == 1 ? 128 : 160, k == 1 ? 96 : 48, uint8_t(k + 1)));
  }
  std::string json = Inspect(p);
  EXPECT_NE(json.find("\"screen\": \"1024x768\""), std::string::npos);
}

TEST(LookManifest, ErrorsNameTheFieldAtFault) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  dir.Write("ok.bmp", SolidBmp(2, 2, 0));
  dir.Write("bad.bmp", std::vector<uint8_t>{'B', 'M', 1, 2, 3});
  dir.Write("v5.bmp", [] {
    std::vector<uint8_t> f(200, 0);
    // Byte 14 is the low byte of the bitmap header's size, the first field after the file header.
    // 124 is the size of a BITMAPV5HEADER, which is refused for its size.
    f[0] = 'B', f[1] = 'M', f[14] = 124;
    return f;
  }());
  const std::string head = "[product]\nname = \"Q\"\n[[variant]]\n";  // lines 1 to 3
  struct Case {
    std::string tail, message;
  };
  const Case cases[] = {
      {"[layouts.shop]\nside-width = 3\n", "ferry.toml:4: layouts.shop: unknown page 'shop'"},
      {"[layouts.welcome]\n[[layouts.welcome.controls]]\nid = 1200\nrect = [0, 0, 9, 9]\n",
       "ferry.toml:5: layouts.welcome.controls[0]: control 1200 is not one of the page's controls; a new control needs a class"},
      {"[layouts.welcome]\n[[layouts.welcome.controls]]\nid = 1005\nremove = true\n",
       "ferry.toml:5: layouts.welcome.controls[0]: there is no control 1005 to remove"},
      {"[layouts.end]\n[[layouts.end.controls]]\nid = 1015\nclass = \"slider\"\n",
       "ferry.toml:7: layouts.end.controls[0].class: unknown class 'slider'"},
      {"[layouts.end]\n[[layouts.end.controls]]\nid = 1015\nstyle = [\"WS_SHINY\"]\n",
       "ferry.toml:7: layouts.end.controls[0].style: unknown name 'WS_SHINY'"},
      {"[layouts.end]\n[[layouts.end.controls]]\nid = 1015\nrect = [5, 5, 1, 9]\n",
       "ferry.toml:7: layouts.end.controls[0].rect: right must not be left of left"},
      {"[layouts.installing]\n[[layouts.installing.controls]]\nid = 1009\ntext = \"x\"\n",
       "ferry.toml:7: layouts.installing.controls[0].text: the installer puts no message text into control 1009"},
      {"[layouts.welcome]\nside-picture = 3\n", "ferry.toml:5: layouts.welcome.side-picture: picture 3 does not exist"},
      {"[layouts.welcome]\nside-width = 600\n", "ferry.toml:5: layouts.welcome.side-width: the side pane must fit the frame's width (490)"},
      {"[layouts.welcome]\nflags = [\"glow\"]\n", "ferry.toml:5: layouts.welcome.flags: unknown name 'glow'"},
      {"[setup]\nbanner-picture = \"missing.png\"\n", "ferry.toml:5: setup.banner-picture: no such file 'missing.png'"},
      {"[setup]\nside-picture = \"bad.bmp\"\n",
       "ferry.toml:5: setup.side-picture: 'bad.bmp': a BMP file of 5 bytes is shorter than its two headers"},
      {"[package]\nside-bitmaps = [\"app.exe\", \"v5.bmp\"]\n",
       "ferry.toml:5: package.side-bitmaps[0]: 'app.exe': neither a BMP file"},
      {"[[background]]\npicture = \"v5.bmp\"\n", "ferry.toml:5: background[0].picture: 'v5.bmp': BMP header of 124 bytes"},
      {"[[background]]\npicture = \"ok.bmp\"\nscreen = [1024]\n",
       "ferry.toml:6: background[0].screen: expected [width, height] of a screen in pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    try {
      ParseManifest(head + c.tail, "ferry.toml", dir.path());
      ADD_FAILURE() << "accepted";
    } catch (const ManifestError& e) {
      // The expected text needs to be just a part of the message, so a case may leave out its end.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The licence belongs to [product], which the shared head has already closed, so this case
  // brings its own text. Here the whole message must match.
  try {
    ParseManifest("[product]\nname = \"Q\"\nlicense = \"none.txt\"\n[[variant]]\n", "ferry.toml", dir.path());
    ADD_FAILURE() << "accepted";
  } catch (const ManifestError& e) {
    EXPECT_STREQ(e.what(), "ferry.toml:3: product.license: no such file 'none.txt'");
  }
}

}  // namespace
}  // namespace ferry::builder
