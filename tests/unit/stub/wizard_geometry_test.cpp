// The wizard's arithmetic: gradient rows and the dithered band, where the background
// picture, the frame and the windowed background go, where pane pictures go, DPI
// scaling, control classes, and page layouts read from a loaded SetupHeader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "format/byte_writer.h"
#include "format/page_layout.h"
#include "format/setup_header.h"
#include "settings_records.h"
#include "wizard/background.h"
#include "wizard/layout.h"

namespace ferry::stub {
namespace {

namespace sh = format::setup_header;
namespace pl = format::page_layout;

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// The gradient worked out in floating point, away from the integer arithmetic under
// test: y^2 * d / h^2 is exact enough in a double for any screen height, and trunc
// rounds toward zero for rising and falling channels alike.
uint32_t ExpectedGradient(uint32_t top, uint32_t bottom, int32_t y, int32_t height) {
  uint32_t colour = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    double start = double((top >> shift) & 0xFF);
    double delta = double((bottom >> shift) & 0xFF) - start;
    double value = start + std::trunc(double(y) * y * delta / (double(height) * height));
    colour |= uint32_t(value) << shift;
  }
  return colour;
}

TEST(GradientColourTest, KnownRows) {
  struct Case {
    uint32_t top, bottom;
    int32_t y, height;
    uint32_t expected;
  };
  const Case cases[] = {
      // Ends of the gradient.
      {Rgb(10, 20, 30), Rgb(200, 100, 50), 0, 600, Rgb(10, 20, 30)},
      {Rgb(10, 20, 30), Rgb(200, 100, 50), 600, 600, Rgb(200, 100, 50)},
      // Halfway down is a quarter of the way in colour: 255 / 4 = 63.75.
      {Rgb(0, 0, 0), Rgb(255, 255, 255), 300, 600, Rgb(63, 63, 63)},
      // A falling channel truncates toward zero: 255 - 63.75 gives 192, not 191.
      {Rgb(255, 255, 255), Rgb(0, 0, 0), 300, 600, Rgb(192, 192, 192)},
      // Each channel on its own: red rises, green falls, blue stays.
      {Rgb(0, 255, 77), Rgb(255, 0, 77), 300, 600, Rgb(63, 192, 77)},
      // 8K screen: 3000^2 * 255 and 4319^2 * 255 pass 2^31.
      {Rgb(0, 0, 0), Rgb(255, 255, 255), 3000, 4320, Rgb(122, 122, 122)},
      {Rgb(0, 0, 0), Rgb(255, 255, 255), 4319, 4320, Rgb(254, 254, 254)},
      {Rgb(255, 0, 255), Rgb(0, 255, 0), 3000, 4320, Rgb(133, 122, 133)},
      {Rgb(0, 0, 0), Rgb(255, 255, 255), 4320, 4320, Rgb(255, 255, 255)},
      // A row outside the gradient counts as its nearer end.
      {Rgb(10, 20, 30), Rgb(200, 100, 50), -4, 600, Rgb(10, 20, 30)},
      {Rgb(10, 20, 30), Rgb(200, 100, 50), 700, 600, Rgb(200, 100, 50)},
      // No rows: the top colour.
      {Rgb(1, 2, 3), Rgb(200, 200, 200), 0, 0, Rgb(1, 2, 3)},
      {Rgb(1, 2, 3), Rgb(200, 200, 200), 5, 0, Rgb(1, 2, 3)},
      {Rgb(1, 2, 3), Rgb(200, 200, 200), 5, -10, Rgb(1, 2, 3)},
      // The COLORREF's high byte is not a channel.
      {0x02000000 | Rgb(0, 0, 0), 0x01000000 | Rgb(255, 255, 255), 300, 600, Rgb(63, 63, 63)},
      {0x02000000 | Rgb(1, 2, 3), Rgb(0, 0, 0), 0, 0, Rgb(1, 2, 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GradientColour(c.top, c.bottom, c.y, c.height), c.expected)
        << std::hex << c.top << " -> " << c.bottom << std::dec << " row " << c.y << " of "
        << c.height;
  }
}

TEST(GradientColourTest, EveryRowOfSeveralScreens) {
  struct Case {
    uint32_t top, bottom;
    int32_t height;
  };
  const Case cases[] = {
      {Rgb(0, 0, 128), Rgb(0, 0, 0), 768},             // the classic blue fade
      {Rgb(12, 250, 3), Rgb(240, 1, 199), 1080},       // channels moving both ways
      {Rgb(255, 255, 255), Rgb(0, 0, 0), 4320},        // every channel overflows 32 bits
      {Rgb(0, 128, 255), Rgb(255, 127, 0), 4320},
      {Rgb(5, 5, 5), Rgb(6, 4, 5), 7},                 // a tiny change over few rows
  };
  for (const Case& c : cases) {
    int wrong = 0;
    for (int32_t y = 0; y <= c.height && wrong < 5; ++y) {
      uint32_t got = GradientColour(c.top, c.bottom, y, c.height);
      uint32_t want = ExpectedGradient(c.top, c.bottom, y, c.height);
      if (got != want) {
        ++wrong;
        ADD_FAILURE() << std::hex << c.top << " -> " << c.bottom << std::dec << ", row " << y
                      << " of " << c.height << ": got " << std::hex << got << ", want " << want;
      }
    }
  }
}

TEST(GradientColourTest, EqualColoursAreUniform) {
  const uint32_t colour = Rgb(37, 140, 201);
  for (int32_t height : {1, 599, 4320}) {
    for (int32_t y = 0; y <= height; y += 1 + height / 97) {
      ASSERT_EQ(GradientColour(colour, colour, y, height), colour) << y << " of " << height;
    }
  }
  uint8_t band[192];
  DitherBand(colour, colour, 16, 600, band);
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(band[3 * i], 201) << i;
    ASSERT_EQ(band[3 * i + 1], 140) << i;
    ASSERT_EQ(band[3 * i + 2], 37) << i;
  }
}

TEST(DitherBandTest, MatrixIsTheDocumentedTable) {
  const uint8_t documented[8][8] = {
      {0, 3, 1, 4, 2, 5, 3, 6}, {7, 4, 6, 3, 5, 2, 4, 1}, {2, 5, 3, 6, 4, 7, 5, 0},
      {1, 6, 0, 5, 7, 4, 6, 3}, {4, 7, 5, 0, 6, 1, 7, 2}, {3, 0, 2, 7, 1, 6, 0, 5},
      {6, 1, 7, 2, 0, 3, 1, 4}, {5, 2, 4, 1, 3, 0, 2, 7},
  };
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      EXPECT_EQ(kDitherMatrix[8 * row + column], documented[row][column])
          << "row " << row << ", column " << column;
    }
  }
  // Every column holds each of the eight colours once, so every colour covers 1/8.
  for (int column = 0; column < 8; ++column) {
    unsigned seen = 0;
    for (int row = 0; row < 8; ++row) seen |= 1u << kDitherMatrix[8 * row + column];
    EXPECT_EQ(seen, 0xFFu) << "column " << column;
  }
}

TEST(DitherBandTest, PixelsTakeTheMatrixColourInBlueGreenRedOrder) {
  const uint32_t top = Rgb(0x30, 0x20, 0x10), bottom = Rgb(0xF0, 0xE0, 0xD0);
  struct Case {
    int32_t band_top, height;
  };
  // A band well inside, one whose later samples pass the bottom, and one starting there.
  for (const Case& c : {Case{0, 600}, Case{48, 100}, Case{96, 100}, Case{100, 100}}) {
    uint8_t band[192];
    std::memset(band, 0xAA, sizeof band);
    DitherBand(top, bottom, c.band_top, c.height, band);
    for (int i = 0; i < 64; ++i) {
      int32_t row = c.band_top + 8 * kDitherMatrix[i];
      if (row > c.height) row = c.height;
      uint32_t want = ExpectedGradient(top, bottom, row, c.height);
      uint8_t bgr[3] = {uint8_t(want >> 16), uint8_t(want >> 8), uint8_t(want)};
      EXPECT_EQ(0, std::memcmp(band + 3 * i, bgr, 3))
          << "band at " << c.band_top << " of " << c.height << ", pixel " << i;
    }
  }
  // The two ends read directly: pixel 0 takes colour 0 (the band's first row), pixel 1
  // takes colour 3, which in the last band lies past the bottom and is clamped to it.
  uint8_t band[192];
  DitherBand(top, bottom, 0, 600, band);
  EXPECT_EQ(band[0], 0x10);
  EXPECT_EQ(band[1], 0x20);
  EXPECT_EQ(band[2], 0x30);
  DitherBand(top, bottom, 96, 100, band);
  EXPECT_EQ(band[3], 0xD0);
  EXPECT_EQ(band[4], 0xE0);
  EXPECT_EQ(band[5], 0xF0);
}

TEST(BackgroundPlacementTest, ModeByFlags) {
  struct Case {
    uint32_t flags;
    PictureMode mode;
  };
  const Case cases[] = {
      {0, PictureMode::kSingle},
      {sh::kStretchPicture, PictureMode::kStretch},
      {sh::kTilePicture, PictureMode::kTile},
      {sh::kTilePicture | sh::kStretchPicture, PictureMode::kTile},
      {sh::kStretchPicture | sh::kCenterHorizontally | sh::kAlignBottom, PictureMode::kStretch},
      {sh::kCenterHorizontally | sh::kAlignRight | sh::kCenterVertically | sh::kAlignBottom |
           sh::kFullScreen | sh::kGradient,
       PictureMode::kSingle},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureModeOf(c.flags), c.mode) << std::hex << c.flags;
  }
}

TEST(BackgroundPlacementTest, SingleCopyPlacement) {
  constexpr uint32_t kH = sh::kCenterHorizontally, kR = sh::kAlignRight;
  constexpr uint32_t kV = sh::kCenterVertically, kB = sh::kAlignBottom;
  const Rect screen{0, 0, 800, 600};
  struct Case {
    const char* what;
    uint32_t flags;
    Rect client;
    int32_t width, height, x, y;
  };
  const Case cases[] = {
      {"no flag", 0, screen, 200, 100, 0, 0},
      {"centred across", kH, screen, 200, 100, 300, 0},
      {"right", kR, screen, 200, 100, 600, 0},
      {"centred then right", kH | kR, screen, 200, 100, 600, 0},
      {"centred down", kV, screen, 200, 100, 0, 250},
      {"bottom", kB, screen, 200, 100, 0, 500},
      {"centred then bottom", kV | kB, screen, 200, 100, 0, 500},
      {"centred both ways", kH | kV, screen, 200, 100, 300, 250},
      {"bottom-right", kR | kB, screen, 200, 100, 600, 500},
      {"all four", kH | kR | kV | kB, screen, 200, 100, 600, 500},
      {"odd room truncates", kH | kV, Rect{0, 0, 801, 601}, 200, 100, 300, 250},
      // Larger than the screen: the centred copy starts off-screen and shows its middle.
      {"larger, centred", kH | kV, screen, 1000, 700, -100, -50},
      {"larger, odd, centred", kH | kV, screen, 1001, 703, -100, -51},
      {"larger, bottom-right", kR | kB, screen, 1000, 700, -200, -100},
      {"larger, no flag", 0, screen, 1000, 700, 0, 0},
      {"flags of other settings", sh::kFullScreen | sh::kGradient | sh::kMaximized, screen,
       200, 100, 0, 0},
      // A client area away from the origin: left and top stand, the centred place is
      // measured from the rectangle's size and the right/bottom edges from its edges.
      {"offset client", 0, Rect{10, 20, 810, 620}, 200, 100, 10, 20},
      {"offset client, centred", kH | kV, Rect{10, 20, 810, 620}, 200, 100, 300, 250},
      {"offset client, bottom-right", kR | kB, Rect{10, 20, 810, 620}, 200, 100, 610, 520},
  };
  for (const Case& c : cases) {
    int32_t x = -12345, y = -12345;
    SinglePicturePlace(c.flags, c.client, c.width, c.height, &x, &y);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
  }
}

TEST(FramePlacementTest, FullScreenFrame) {
  struct Case {
    const char* what;
    int32_t centre_x, centre_y, background_width, background_height, frame_width,
        frame_height, x, y;
  };
  const Case cases[] = {
      {"centred", 512, 384, 1024, 768, 500, 380, 262, 194},
      {"odd frame", 512, 384, 1024, 768, 501, 381, 262, 194},
      {"fills the screen", 512, 384, 1024, 768, 1024, 768, 0, 0},
      // The centre is the screen's; a smaller background keeps the frame inside it.
      {"kept inside", 512, 384, 700, 500, 500, 380, 200, 120},
      {"centre near the origin", 100, 50, 1024, 768, 500, 380, 0, 0},
      {"wider than the screen", 512, 384, 1024, 768, 1100, 380, 0, 194},
      {"taller than the screen", 512, 384, 1024, 768, 500, 800, 262, 0},
      {"larger both ways", 400, 300, 800, 600, 1000, 700, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t x = -1, y = -1;
    FramePlace(c.centre_x, c.centre_y, c.background_width, c.background_height, c.frame_width,
               c.frame_height, &x, &y);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
  }
}

TEST(FramePlacementTest, WindowedBackground) {
  struct Case {
    const char* what;
    int32_t screen_width, screen_height, width, height, dx, dy;
  };
  const Case cases[] = {
      {"centred", 1024, 768, 506, 387, 259, 190},
      {"same size", 1024, 768, 1024, 768, 0, 0},
      {"one pixel larger", 1024, 768, 1025, 769, 0, 0},
      {"wider only", 800, 600, 1000, 387, 0, 106},
      {"taller only", 800, 600, 506, 900, 147, 0},
  };
  for (const Case& c : cases) {
    int32_t dx = -1, dy = -1;
    WindowShift(c.screen_width, c.screen_height, c.width, c.height, &dx, &dy);
    EXPECT_EQ(dx, c.dx) << c.what;
    EXPECT_EQ(dy, c.dy) << c.what;
  }
}

void ExpectRect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.right, want.right) << what;
  EXPECT_EQ(got.bottom, want.bottom) << what;
}

TEST(PanePictureTest, BannerPlacement) {
  constexpr uint32_t kCentre = pl::kBannerCenterPicture, kRight = pl::kBannerPictureRight;
  const Rect banner{0, 0, 400, 60};
  struct Case {
    const char* what;
    uint32_t flags;
    Rect client;
    int32_t pw, ph;
    Rect want;
  };
  const Case cases[] = {
      // 57 x 57 in a 60-pixel banner: top 1, and that margin keeps it off the right edge.
      {"centred, right", kCentre | kRight, banner, 57, 57, {342, 1, 399, 58}},
      {"centred, left", kCentre, banner, 57, 57, {1, 1, 58, 58}},
      {"right, top", kRight, banner, 57, 57, {343, 0, 400, 57}},
      {"left, top", 0, banner, 57, 57, {0, 0, 57, 57}},
      {"odd room truncates", kCentre | kRight, banner, 50, 55, {348, 2, 398, 57}},
      {"frame and line flags change nothing",
       pl::kBannerPictureFrame | pl::kBannerSeparator | pl::kSideCenterPicture, banner, 57, 57,
       {0, 0, 57, 57}},
      // Taller than the banner: a negative top, and no side margin from it.
      {"taller, centred, right", kCentre | kRight, banner, 57, 71, {343, -5, 400, 66}},
      {"taller, centred, left", kCentre, banner, 57, 71, {0, -5, 57, 66}},
      {"exactly as tall", kCentre | kRight, banner, 57, 60, {343, 0, 400, 60}},
  };
  for (const Case& c : cases) {
    ExpectRect(BannerPictureRect(c.flags, c.client, c.pw, c.ph), c.want, c.what);
  }
}

TEST(PanePictureTest, SidePlacement) {
  const Rect side{0, 0, 164, 300};
  struct Case {
    const char* what;
    uint32_t flags;
    Rect client;
    int32_t pw, ph;
    Rect want;
  };
  const Case cases[] = {
      {"centred", pl::kSideCenterPicture, side, 100, 200, {32, 50, 132, 250}},
      // Larger than the pane: centred with its edges cut off.
      {"larger, centred", pl::kSideCenterPicture, side, 200, 400, {-18, -50, 182, 350}},
      {"larger, odd, centred", pl::kSideCenterPicture, side, 201, 403, {-18, -51, 183, 352}},
      {"top-left", 0, side, 100, 200, {0, 0, 100, 200}},
      {"top-left, cut to the pane", 0, side, 200, 400, {0, 0, 164, 300}},
      {"top-left, cut across only", 0, side, 200, 100, {0, 0, 164, 100}},
      {"banner and frame flags change nothing",
       pl::kSideSeparator | pl::kSidePictureFrame | pl::kBannerCenterPicture |
           pl::kBannerPictureRight,
       side, 200, 100, {0, 0, 164, 100}},
  };
  for (const Case& c : cases) {
    ExpectRect(SidePictureRect(c.flags, c.client, c.pw, c.ph), c.want, c.what);
  }
}

TEST(DpiScalingTest, RoundsToTheNearestPixel) {
  struct Case {
    int32_t value;
    int dpi;
    int32_t expected;
  };
  const Case cases[] = {
      {490, 96, 490},    {-7, 96, -7},      {0, 120, 0},
      {490, 120, 613},   // 612.5
      {1, 120, 1},       // 1.25
      {3, 120, 4},       // 3.75
      {2, 120, 3},       // 2.5: halves go away from zero
      {348, 144, 522},   {57, 144, 86},     // 85.5
      {490, 192, 980},   {32767, 192, 65534},
      {-2, 120, -3},     {-3, 120, -4},     {-1, 120, -1},  {-57, 144, -86},
      {7, 72, 5},        // 5.25: smaller screens scale down too
      {10000001, 250, 26041669},  // 26041669.27: the product passes 2^31
      {-10000001, 250, -26041669},
      {490, 0, 490},     {490, -96, 490},  // no usable DPI: unscaled
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleForDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
  }
}

TEST(ControlClassTest, EveryKind) {
  struct Case {
    uint16_t kind;
    const char* with_rich_edit2;
    const char* with_rich_edit1;
  };
  const Case cases[] = {
      {0, nullptr, nullptr},
      {1, "STATIC", "STATIC"},
      {2, "EDIT", "EDIT"},
      {3, "BUTTON", "BUTTON"},
      {4, "BUTTON", "BUTTON"},
      {5, "BUTTON", "BUTTON"},
      {6, "BUTTON", "BUTTON"},
      {7, nullptr, nullptr},
      {11, nullptr, nullptr},
      {12, "msctls_progress32", "msctls_progress32"},
      {13, nullptr, nullptr},
      {14, nullptr, nullptr},
      {15, "RichEdit20A", "RICHEDIT"},
      {16, nullptr, nullptr},
      {0xFFFF, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    for (bool rich_edit2 : {true, false}) {
      const char* want = rich_edit2 ? c.with_rich_edit2 : c.with_rich_edit1;
      const char* got = ControlClassOf(c.kind, rich_edit2);
      if (want == nullptr) {
        EXPECT_EQ(got, nullptr) << "kind " << c.kind;
      } else {
        EXPECT_STREQ(got, want) << "kind " << c.kind << (rich_edit2 ? ", 2.0" : ", 1.0");
      }
    }
  }
}

// Page layouts come from a SetupHeader loaded the way the Package loader does it.
class PageLayoutTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::ResetLoadedState(); }

  static constexpr uint32_t kKind = 7;

  static const pl::ControlRecord kPage[2];
  static const pl::ControlRecord kBanner[1];

  // A SetupHeader with layouts for kinds 0 and 3 (from the shared fixture) and a
  // layout for kind 7 with a value of its own in every field. Its banner list comes
  // before its page list, so only the offsets say where each starts.
  static testing::OwnedRecord HeaderWithLayout() {
    testing::OwnedRecord header = testing::SetupHeaderRecord(0x56, {0, 3});
    format::ByteWriter w;
    w.U32(pl::kSideCenterPicture | pl::kBannerCenterPicture | pl::kBannerPictureRight);
    w.U32(kSystemColour);       // page colour
    w.U32(Rgb(1, 2, 3));        // text
    w.U32(Rgb(255, 255, 254));  // edit
    w.I32(164);                 // side width
    w.U32(Rgb(20, 40, 80));     // side colour
    w.U32(2);                   // side picture
    w.I32(-60);                 // banner height, signed
    w.U32(Rgb(9, 8, 7));        // banner colour
    w.U32(kSystemColour);       // banner text
    w.U32(0x80000001u);         // banner picture
    w.U16(2);
    w.U16(1);
    w.U32(pl::kHeaderSize + 32);  // page controls after the banner control
    w.U32(pl::kHeaderSize);
    pl::WriteControlRecord(w, kBanner[0]);
    for (const pl::ControlRecord& c : kPage) pl::WriteControlRecord(w, c);
    uint32_t at = uint32_t(header.bytes.size());
    header.bytes.insert(header.bytes.end(), w.bytes().begin(), w.bytes().end());
    header.PutU32(sh::kPageLayouts + 4 * kKind, at);
    return header;
  }

  static void ExpectControl(const pl::ControlRecord& got, const pl::ControlRecord& want) {
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.ex_style, want.ex_style);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
  }
};

const pl::ControlRecord PageLayoutTest::kPage[2] = {
    {15, 1200, 0x50000804, 0x4, 1, -4, 10, 470, 240},
    {4, 1201, 0x50010003, 0, 0, 12, 250, 300, 266},
};
const pl::ControlRecord PageLayoutTest::kBanner[1] = {
    {1, 1300, 0x50000000, 0, 0, 10, 8, 400, 30},
};

TEST_F(PageLayoutTest, FieldsAndControlsReadBack) {
  testing::OwnedRecord header = HeaderWithLayout();
  ASSERT_EQ(testing::LoadSetupHeader(header), RecordStatus::kOk);
  PageLayoutView view;
  ASSERT_TRUE(ReadPageLayout(kKind, &view));
  EXPECT_EQ(view.flags, 0xA20u);
  EXPECT_EQ(view.page_colour, kSystemColour);
  EXPECT_EQ(view.text_colour, Rgb(1, 2, 3));
  EXPECT_EQ(view.edit_colour, Rgb(255, 255, 254));
  EXPECT_EQ(view.side_width, 164);
  EXPECT_EQ(view.side_colour, Rgb(20, 40, 80));
  EXPECT_EQ(view.side_picture, 2u);
  EXPECT_EQ(view.banner_height, -60);
  EXPECT_EQ(view.banner_colour, Rgb(9, 8, 7));
  EXPECT_EQ(view.banner_text_colour, kSystemColour);
  EXPECT_EQ(view.banner_picture, 0x80000001u);
  ASSERT_EQ(view.page_count, 2);
  ASSERT_EQ(view.banner_count, 1);

  for (uint32_t i = 0; i < 2; ++i) {
    pl::ControlRecord c;
    ASSERT_TRUE(ControlAt(view.page_controls, view.page_count, i, &c)) << i;
    SCOPED_TRACE(i);
    ExpectControl(c, kPage[i]);
  }
  pl::ControlRecord c;
  ASSERT_TRUE(ControlAt(view.banner_controls, view.banner_count, 0, &c));
  ExpectControl(c, kBanner[0]);

  // The shared fixture's layouts are told apart by their flags.
  ASSERT_TRUE(ReadPageLayout(3, &view));
  EXPECT_EQ(view.flags, 3u);
  EXPECT_EQ(view.page_count, 1);
}

TEST_F(PageLayoutTest, KindWithoutLayoutClearsTheView) {
  testing::OwnedRecord header = HeaderWithLayout();
  ASSERT_EQ(testing::LoadSetupHeader(header), RecordStatus::kOk);
  const PageLayoutView none{};
  for (uint32_t kind : {1u, 12u, 13u, 0xFFFFFFFFu}) {
    PageLayoutView view;
    ASSERT_TRUE(ReadPageLayout(kKind, &view));
    // A failed read leaves nothing of the previous page behind: callers use the
    // defaults (no panes, system colours, no controls) without checking the result.
    EXPECT_FALSE(ReadPageLayout(kind, &view)) << kind;
    EXPECT_EQ(view.flags, none.flags) << kind;
    EXPECT_EQ(view.page_colour, kSystemColour) << kind;
    EXPECT_EQ(view.side_width, 0) << kind;
    EXPECT_EQ(view.banner_height, 0) << kind;
    EXPECT_EQ(view.side_picture, 0u) << kind;
    EXPECT_EQ(view.banner_picture, 0u) << kind;
    EXPECT_EQ(view.page_count, 0) << kind;
    EXPECT_EQ(view.banner_count, 0) << kind;
    EXPECT_EQ(view.page_controls, nullptr) << kind;
    EXPECT_EQ(view.banner_controls, nullptr) << kind;
  }
  testing::ResetLoadedState();  // no SetupHeader at all
  PageLayoutView view;
  EXPECT_FALSE(ReadPageLayout(0, &view));
}

TEST_F(PageLayoutTest, EmptyListsHaveNoControls) {
  testing::OwnedRecord header = HeaderWithLayout();
  uint32_t layout = header.GetU32(sh::kPageLayouts + 4 * kKind);
  header.bytes[layout + pl::kPageControlCount] = 0;
  header.bytes[layout + pl::kBannerControlCount] = 0;
  header.PutU32(layout + pl::kBannerControls, 0);  // an unused list may have no offset
  ASSERT_EQ(testing::LoadSetupHeader(header), RecordStatus::kOk);
  PageLayoutView view;
  ASSERT_TRUE(ReadPageLayout(kKind, &view));
  EXPECT_EQ(view.page_controls, nullptr);
  EXPECT_EQ(view.banner_controls, nullptr);
  pl::ControlRecord c;
  EXPECT_FALSE(ControlAt(view.page_controls, view.page_count, 0, &c));
}

TEST_F(PageLayoutTest, ControlAtStaysInsideItsList) {
  testing::OwnedRecord header = HeaderWithLayout();
  ASSERT_EQ(testing::LoadSetupHeader(header), RecordStatus::kOk);
  PageLayoutView view;
  ASSERT_TRUE(ReadPageLayout(kKind, &view));
  pl::ControlRecord c;
  // The banner list is followed by the page list in the record, but index 1 of the
  // banner list is not one of its records.
  EXPECT_FALSE(ControlAt(view.banner_controls, view.banner_count, 1, &c));
  EXPECT_FALSE(ControlAt(view.page_controls, view.page_count, 2, &c));
  EXPECT_FALSE(ControlAt(view.page_controls, view.page_count, 0xFFFFFFFFu, &c));
  EXPECT_FALSE(ControlAt(nullptr, 3, 0, &c));
  ASSERT_TRUE(ControlAt(view.page_controls, view.page_count, 1, &c));
  EXPECT_EQ(c.id, 1201);
}

}  // namespace
}  // namespace ferry::stub
