/*
 * Lays out a row in one pass from right to left, carrying the growth of the buttons already placed
 * as a shift for those still to come.
 */
#include "wizard/button_row.h"

namespace ferry::stub {

namespace {

// The index of the unplaced slot farthest right, or -1 when every slot is placed.
int NextFromRight(const ButtonSlot* slots, const bool* placed, int count) {
  int found = -1;
  for (int i = 0; i < count; ++i) {
    if (placed[i]) continue;
    if (found < 0 || slots[i].home_left > slots[found].home_left) found = i;
  }
  return found;
}

}  // namespace

void FitButtonRow(ButtonSlot* slots, int count) {
  constexpr int kMaxButtons = 8;
  if (count <= 0 || count > kMaxButtons) return;
  bool placed[kMaxButtons] = {};
  int32_t shift = 0;
  for (int i = NextFromRight(slots, placed, count); i >= 0; i = NextFromRight(slots, placed, count)) {
    ButtonSlot& slot = slots[i];
    placed[i] = true;
    int32_t width = slot.home_right - slot.home_left;
    int32_t growth = slot.needed > width ? slot.needed - width : 0;
    // With homes 100-175 and 180-255 and 95 needed by the right one, that goes to 160-255, the
    // shift becomes 20 and the left one goes to 80-155.
    slot.right = slot.home_right - shift;
    slot.left = slot.home_left - shift - growth;
    shift += growth;
  }
}

}  // namespace ferry::stub
