// What the install loop shows while it works: the Installing page's progress bar and
// the name of the file being written. Silent runs have no page to show them on.
#pragma once

namespace ferry::stub {

void SetProgressPercent(int percent);
void SetProgressFileName(const char* path);

}  // namespace ferry::stub
