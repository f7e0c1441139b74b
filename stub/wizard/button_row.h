// Button captions that fit: a button whose caption is wider than the layout made it
// grows to the left, and the buttons left of it move left by as much, so that the row
// keeps its right edge and its gaps. Portable: no Windows calls.
#pragma once
#include <cstdint>

namespace ferry::stub {

struct ButtonSlot {
  int32_t home_left = 0;   // where the layout puts the button
  int32_t home_right = 0;
  int32_t needed = 0;      // the width its caption needs, margins included
  int32_t left = 0;        // out: where it goes
  int32_t right = 0;
};

// Places `count` buttons of one row. Each keeps at least its layout width; a wider one
// keeps its right edge (moved by the growth of the buttons right of it) and takes the
// width it needs. Buttons are taken right to left by home position, whatever their order
// in `slots`.
void FitButtonRow(ButtonSlot* slots, int count);

}  // namespace ferry::stub
