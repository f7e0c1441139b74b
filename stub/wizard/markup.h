// The markup of the wizard's texts: the tag language that message texts may carry
// (bold, italic, underline, strike-out, links, font size, five colours), parsed into a
// plain text, a list of formatted runs and a list of link targets; and the link table
// that remembers each RichEdit control's targets until the next page. Portable: the
// Windows half (wizard/markup_win.h) sets the text and applies the runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/memory.h"
#include "format/markup.h"

namespace ferry::stub {

// The tag rows are format/markup.h's (format::markup::Row, kRowCount of them), in the
// order they are tried at each '<'. Tags are compared case-insensitively over their
// full length.

// A font size is read from the digits of "<fontsize=...>" and saturates here, so that
// its height in twips (points x 20) always fits a signed 32-bit field.
inline constexpr uint32_t kMarkupMaxFontSize = 0x7FFFFFFF / 20;

// Texts longer than this are not parsed (the renderer then shows them as written), so
// that no buffer size computed from the length can overflow.
inline constexpr size_t kMarkupMaxInput = size_t(1) << 26;

// One formatted run [start, end) of the plain text, in the order runs are applied: the
// order of their closing tags, then the runs still open at the end in row order.
struct MarkupRun {
  uint32_t row = 0;  // a format::markup::Row
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t font_size = 0;  // points: the size last read when the run ended
};

// Character-format bits, with the values RichEdit's CHARFORMAT gives them.
inline constexpr uint32_t kFormatBold = 0x1;
inline constexpr uint32_t kFormatItalic = 0x2;
inline constexpr uint32_t kFormatUnderline = 0x4;
inline constexpr uint32_t kFormatStrikeOut = 0x8;
inline constexpr uint32_t kFormatLink = 0x20;
inline constexpr uint32_t kFormatColor = 0x40000000;
inline constexpr uint32_t kFormatSize = 0x80000000;

// What one run changes, as CHARFORMATA's dwMask, dwEffects, crTextColor (a COLORREF,
// with kFormatColor) and yHeight (twips, with kFormatSize); every other field is 0.
struct MarkupFormat {
  uint32_t mask = 0;
  uint32_t effects = 0;
  uint32_t color = 0;
  int32_t height = 0;
};

// Returns: the format a run of its row applies (size runs use the run's font size).
MarkupFormat FormatOfRun(const MarkupRun& run);

// How run and link positions are counted. By default they are byte offsets into the
// plain text. A RichEdit 2.0 control keeps a paragraph end as a single CR and a
// double-byte character as one character, so its positions need both rules.
struct MarkupPositions {
  bool line_break_is_one = false;  // "\r\n" counts as one position
  // When set: true for the first byte of a double-byte character, whose second byte
  // then counts no position of its own.
  bool (*lead_byte)(unsigned char byte) = nullptr;
  // UTF-8 text in a control that counts UTF-16 units: a character counts one position,
  // or two when it is above U+FFFF (four bytes); continuation bytes count none.
  bool utf16_units = false;
};

// The parse of one text. The buffers are sized from the input: the plain text is at
// most as long as it, and there is room for one run per '<'.
//
// Link list format (one heap block, handed to the link table): entries of a signed
// 32-bit start position (native byte order) followed by the target text with its NUL,
// padded with zeros so that the text part takes (length + 4) rounded down to a
// multiple of 4 bytes; a position of -1 ends the list.
struct MarkupText {
  HeapBlock<char> plain;  // NUL-terminated
  size_t plain_length = 0;
  HeapBlock<MarkupRun> runs;
  size_t run_count = 0;
  HeapBlock<uint8_t> links;  // meaningful when link_count > 0
  size_t link_count = 0;
};

// Strips the tags of `text` (null counts as "") into `out`, which must be fresh.
// A '<' that starts no recognised tag, a closing tag whose row is not open, and an
// opening tag whose row is open already are handled as the tag table describes; a
// "<link=" or "<fontsize=" without '>' takes the rest of the text. A link still open
// at the end keeps its target like a closed one.
// Returns: false when a buffer cannot be allocated or the text is longer than
// kMarkupMaxInput (out then holds nothing usable).
bool ParseMarkup(const char* text, const MarkupPositions& positions, MarkupText* out);

// Returns: the target of the entry of `list` (a link list as above) that starts at
// `position`, or null when there is none or `list` is null.
const char* FindTargetInList(const uint8_t* list, int32_t position);

// The extension a link's text is opened with: its last four characters when it has at
// least four and the fourth-last is '.', otherwise ".htm". `out` holds 5 bytes.
void LinkExtension(const char* text, char out[5]);

// ---- The link table --------------------------------------------------------------

// The link table: the link targets of the
// RichEdit controls whose texts had links, so that a click can open its target. Each
// list is a heap block in the format wizard/markup.h describes, owned by its slot. The
// table is emptied when a page is set up and when the program ends.
inline constexpr int kLinkTableSlots = 50;
struct LinkTableSlot {
  const void* control = nullptr;  // HWND; null when the slot is free
  uint8_t* links = nullptr;
};
struct LinkTable {
  LinkTableSlot slots[kLinkTableSlots];
};

extern LinkTable g_link_table;

// Gives `control` the link list `list` (a block from ParseMarkup's links, owned by the
// table from now on). A control already in the table has its old list freed and
// replaced; a null `list` removes the control, so a text rendered again without links
// can never open the targets of the text it replaced. A new control takes the first
// free slot; when every slot is taken it is not registered and `list` is freed.
void StoreLinkList(const void* control, uint8_t* list);

// Returns: the target registered for `control` at `position`, or null.
const char* FindLinkTarget(const void* control, int32_t position);

// Frees every link list and empties the table; harmless when it is empty.
void ClearLinkTable();

}  // namespace ferry::stub
