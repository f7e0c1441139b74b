/*
 * Builds the layout of eight page kinds for a default Setup, parses the bytes back with the
 * format's own reader and compares each control with the room the frame leaves on that page.
 * Controls() reads the page array and the banner array alike, as it is told where the count and
 * offset fields lie. The button bar is checked last, from records that come without parsing.
 */
#include <gtest/gtest.h>

#include <set>

#include "builder/layouts.h"
#include "format/byte_reader.h"
#include "format/page_layout.h"

namespace ferry::builder {
namespace {

namespace pl = format::page_layout;

std::vector<pl::ControlRecord> Controls(const std::vector<uint8_t>& layout, uint32_t count_field,
                                        uint32_t offset_field) {
  std::vector<pl::ControlRecord> out;
  uint16_t count = format::LoadU16(layout.data() + count_field);
  uint32_t first = format::LoadU32(layout.data() + offset_field);
  for (uint16_t i = 0; i < count; ++i) {
    pl::ControlRecord c;
    // Record offsets count from the start of the layout. A record that cannot be read fails the
    // test but is still appended, so the result has count entries either way.
    EXPECT_TRUE(pl::ReadControlRecord(layout.data(), layout.size(), first + i * pl::kControlRecordSize, &c));
    out.push_back(c);
  }
  return out;
}

// Every control lies inside its window and has an id of its own, and each page has
// the controls its page procedure fills.
TEST(PageLayouts, ControlsFitTheirPagesAndCarryTheExpectedIds) {
  struct Want {
    int kind;
    std::set<uint16_t> ids;
  };
  const Want pages[] = {
      {0, {1000, 1001, 1002, 1003}},
      {1, {1000}},
      {2, {1000, 1001, 1002, 1003}},
      {3, {1001, 1002, 1003, 1004, 1005, 1016, 1017, 1018, 1019}},
      {4, {1000, 1001, 1002, 1003}},
      {5, {1000, 1001, 1008, 1009, 1010, 1011}},
      {6, {1000, 1001, 1002, 1003, 1014, 1015}},
      {10, {1000, 1001, 1021, 1022, 1023}},
  };
  builder::Setup setup;
  for (const Want& want : pages) {
    SCOPED_TRACE(want.kind);
    auto layout = PageLayout(want.kind, setup, 3);
    int side = int(format::LoadU32(layout.data() + pl::kSideWidth));
    int banner = int(format::LoadU32(layout.data() + pl::kBannerHeight));
    // The page gets what the side pane, the banner and the button bar leave. A frame of 490 by 348
    // with a pane of 164, a bar of 48 and no banner would leave 326 by 300.
    int page_w = setup.frame_width - side, page_h = setup.frame_height - setup.button_bar_height - banner;
    std::set<uint16_t> ids;
    for (const auto& c : Controls(layout, pl::kPageControlCount, pl::kPageControls)) {
      SCOPED_TRACE(c.id);
      EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id";
      EXPECT_LE(0, c.left);
      EXPECT_LT(c.left, c.right);
      EXPECT_LE(c.right, page_w);
      EXPECT_LE(0, c.top);
      EXPECT_LT(c.top, c.bottom);
      EXPECT_LE(c.bottom, page_h);
    }
    EXPECT_EQ(ids, want.ids);
    for (const auto& c : Controls(layout, pl::kBannerControlCount, pl::kBannerControls)) {
      EXPECT_TRUE(c.id == 1046 || c.id == 1047);
      EXPECT_LE(c.bottom, banner);
      EXPECT_LE(c.right, setup.frame_width - side);
    }
  }
  for (const auto& c : ButtonBarControls(setup)) {
    EXPECT_LE(c.right, setup.frame_width);
    EXPECT_LE(c.bottom, setup.button_bar_height);
    EXPECT_GT(c.top, 0);
  }
}

}  // namespace
}  // namespace ferry::builder
