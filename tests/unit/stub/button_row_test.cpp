// The button bar's row when captions are wider than the layout's buttons: the wide one
// grows to the left and the buttons left of it move along, the gaps kept.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "wizard/button_row.h"

namespace ferry::stub {
namespace {

struct Placed {
  int32_t left, right;
  bool operator==(const Placed&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << p.left << ".." << p.right;
  }
};

// The layout of a 497-pixel frame: Back, Next, Exit, 75 wide with gaps of 9.
std::vector<Placed> Fit(const std::vector<int32_t>& needed, bool shuffled = false) {
  std::vector<ButtonSlot> slots(3);
  const int32_t homes[3][2] = {{244, 319}, {328, 403}, {412, 487}};
  const int order[3] = {2, 0, 1};
  for (int i = 0; i < 3; ++i) {
    int at = shuffled ? order[i] : i;
    slots[size_t(i)].home_left = homes[at][0];
    slots[size_t(i)].home_right = homes[at][1];
    slots[size_t(i)].needed = needed[size_t(at)];
  }
  FitButtonRow(slots.data(), 3);
  std::vector<Placed> out(3);
  for (int i = 0; i < 3; ++i) {
    int at = shuffled ? order[i] : i;
    out[size_t(at)] = {slots[size_t(i)].left, slots[size_t(i)].right};
  }
  return out;
}

TEST(ButtonRowTest, WideCaptionsGrowLeftAndPushTheButtonsBeforeThem) {
  struct Case {
    const char* what;
    std::vector<int32_t> needed;
    std::vector<Placed> expected;
  };
  const Case cases[] = {
      {"every caption fits", {40, 75, 60}, {{244, 319}, {328, 403}, {412, 487}}},
      {"Next 20 wider", {40, 95, 60}, {{224, 299}, {308, 403}, {412, 487}}},
      {"Exit 10 wider, Back 5", {80, 60, 85}, {{229, 309}, {318, 393}, {402, 487}}},
      {"all wider", {76, 77, 78}, {{238, 314}, {323, 400}, {409, 487}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fit(c.needed), c.expected) << c.what;
    EXPECT_EQ(Fit(c.needed, true), c.expected) << c.what << ", slots out of order";
  }
}

TEST(ButtonRowTest, NoButtonsOrTooManyAreLeftAlone) {
  ButtonSlot slot;
  slot.home_left = 10;
  slot.home_right = 20;
  slot.needed = 99;
  FitButtonRow(&slot, 0);
  EXPECT_EQ(slot.left, 0);
  std::vector<ButtonSlot> many(9, slot);
  FitButtonRow(many.data(), 9);
  EXPECT_EQ(many[0].left, 0);
}

}  // namespace
}  // namespace ferry::stub
