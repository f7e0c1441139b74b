// Running another program to its end.
#pragma once

namespace ferry::stub {

// Starts `program` (a full path, quoted here) with `arguments` and waits for it to end,
// handling this thread's window messages meanwhile; its exit code goes to `exit_code`
// when given. Returns: false when it cannot start.
bool RunAndWait(const char* program, const char* arguments, unsigned long* exit_code = nullptr);

}  // namespace ferry::stub
