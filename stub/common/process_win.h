// Running another program to its end.
#pragma once

namespace ferry::stub {

// Starts `program` (a full path, quoted here) with `arguments` and waits for it to end,
// handling this thread's window messages meanwhile. Returns: false when it cannot start.
bool RunAndWait(const char* program, const char* arguments);

}  // namespace ferry::stub
