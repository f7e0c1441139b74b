// The RunOnce sequence number: one process-wide counter that numbers the "ZuLaunch"
// values under HKLM ...\RunOnce, shared by the post-restart launch and the registration
// of DLLs that are replaced at the next restart. It only grows; no name is made once
// it reached 100.
#pragma once
#include <cstddef>

#include "common/state.h"

namespace ferry::stub {

// The RunOnce sequence number: numbers the "ZuLaunch" values of the post-restart launch
// and of DLLs registered after the restart. Only grows; 0 to 100.
extern int g_run_once_counter;


inline constexpr int kRunOnceNames = 100;

// Forms the next value name ("ZuLaunch000" ... "ZuLaunch099") in g_run_once_counter's
// sequence and advances it.
// Returns: false when all 100 numbers were used in this run.
bool NextRunOnceName(char* out, size_t capacity);

// Windows: writes `data` (REG_SZ) under the first RunOnce name that does not exist yet;
// an existing value is never overwritten.
// Returns: false when the key cannot be opened or no free name is left.
bool AddRunOnceValue(const char* data);

}  // namespace ferry::stub
