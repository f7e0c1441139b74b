// The SetupHeader as loaded: field access by name, its texts and its page layouts.
#pragma once
#include <cstdint>

#include "format/page_layout.h"
#include "format/setup_header.h"
#include "package/package.h"
#include "package/package_state.h"

namespace ferry::stub {

// Checks the decoded record `header`, which must be g_package.setup_header: at least
// 178 bytes; the button bar's ControlRecords (offset and count), `InstalledKeyPath`,
// `RequiredFile`, `DownloadLocation` and every page layout (its 56-byte fixed part and
// both ControlRecord lists, whose offsets count from the layout) inside the record.
// Then resolves the 13 page layouts and applies the Silent rule: with `show_wizard`
// the bit is cleared in the loaded record, otherwise *silent_mode is set.
// Returns: kOk, or kInvalid (nothing is resolved or changed then).
RecordStatus PrepareSetupHeader(Record* header, bool show_wizard, bool* silent_mode);

// Returns: true once PrepareSetupHeader accepted the SetupHeader that is loaded now.
bool SetupHeaderReady();

// Field access. Returns: the value; 0, false or null when no SetupHeader is ready.
uint32_t SetupU32(uint32_t field_offset);
bool SetupFlag(uint32_t flag);             // a bit of Flags
bool SetupOption(uint32_t option);         // a bit of Options
const char* SetupText(uint32_t field_offset);  // text at the offset in that field; null for 0
const uint8_t* SetupRecordBytes();         // the whole record (LOGFONTA, ...); null if none
const uint8_t* ButtonBarControls();        // the first of ButtonBarControlCount records, or null
const uint8_t* PageLayoutOfKind(uint32_t kind);  // null when absent or kind > 12

// Skip-if-installed (setup_header_win.cpp).
// Returns: true when `InstalledKeyRoot` is not 0 and RegOpenKeyExA(KEY_READ) opens
// `InstalledKeyPath` under it.
bool InstalledKeyExists();

}  // namespace ferry::stub
