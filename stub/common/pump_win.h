// Drains the window message queue of the UI thread without waiting, so that buttons
// such as Cancel are handled while long work (decoding, the install loop, a program
// being waited for) runs.
#pragma once

namespace ferry::stub {

void PumpMessages();

}  // namespace ferry::stub
