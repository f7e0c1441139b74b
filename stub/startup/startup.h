// Start-up logic that needs no Windows call: the OsClass of the running system and the
// test for programs to run after a restart. The start-up state itself is g_startup
// (common/state.h), filled by the entry (main_win.cpp, startup_win.cpp).
#pragma once
#include <cstdint>

#include "common/state.h"

namespace ferry::stub {

// Returns: true when a FileTable wants programs run after the restart: an entry whose
// event code
// (bits 24 to 26) is 3 or more, or 1 or 2 with the after-restart bit (bit 31). `table`
// is the whole decoded FileTable record (u32 count, then the entries).
bool AfterRestartProgramsWanted(const uint8_t* table, uint32_t size);

// Returns: the OsClass bit for GetVersionExA's platform id (1 Windows, 2 NT, anything
// else), major and minor version; `call_ok` false when the call failed.
uint32_t ClassifyOs(bool call_ok, uint32_t platform, uint32_t major, uint32_t minor);

// Returns: the name of an OsClass bit ("95", "98", "Me", "NT 4", "2000", "XP or later").
const char* OsClassName(uint32_t os_class);

}  // namespace ferry::stub
