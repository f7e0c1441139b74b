// The SetupHeader as loaded: field access by name, its texts and its page layouts.
#pragma once
#include <cstdint>

#include "format/setup_header.h"
#include "package/package.h"

namespace ferry::stub {

// Checks the decoded record (at least 178 bytes; every offset inside it), resolves the
// 13 page layouts and applies the Silent rule: with `show_wizard` the bit is cleared in
// the loaded record, otherwise *silent_mode is set. Returns a RecordStatus.
int PrepareSetupHeader(Record* header, bool show_wizard, bool* silent_mode);

uint32_t SetupU32(uint32_t field_offset);  // 0 when no SetupHeader is loaded
bool SetupFlag(uint32_t flag);             // a bit of Flags
bool SetupOption(uint32_t option);         // a bit of Options
const char* SetupText(uint32_t field_offset);  // null for offset 0
const uint8_t* PageLayoutOfKind(uint32_t kind);  // null when absent or kind > 12

}  // namespace ferry::stub
