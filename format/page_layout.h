// Page layouts and control records, held in the SetupHeader's data area: one
// PageLayout per page kind, and the button bar's list of control records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/byte_writer.h"

namespace ferry::format::page_layout {

// PageLayout field offsets from the start of the layout.
inline constexpr uint32_t kFlags = 0;
inline constexpr uint32_t kPageColor = 4;
inline constexpr uint32_t kTextColor = 8;
inline constexpr uint32_t kEditColor = 12;
inline constexpr uint32_t kSideWidth = 16;
inline constexpr uint32_t kSideColor = 20;
inline constexpr uint32_t kSidePicture = 24;
inline constexpr uint32_t kBannerHeight = 28;
inline constexpr uint32_t kBannerColor = 32;
inline constexpr uint32_t kBannerTextColor = 36;
inline constexpr uint32_t kBannerPicture = 40;
inline constexpr uint32_t kPageControlCount = 44;    // u16
inline constexpr uint32_t kBannerControlCount = 46;  // u16
inline constexpr uint32_t kPageControls = 48;
inline constexpr uint32_t kBannerControls = 52;
inline constexpr uint32_t kHeaderSize = 56;

// PageLayout flags.
inline constexpr uint32_t kSideSeparator = 0x10;
inline constexpr uint32_t kSideCenterPicture = 0x20;
inline constexpr uint32_t kSidePictureFrame = 0x40;
inline constexpr uint32_t kBannerSeparator = 0x100;
inline constexpr uint32_t kBannerCenterPicture = 0x200;
inline constexpr uint32_t kBannerPictureFrame = 0x400;
inline constexpr uint32_t kBannerPictureRight = 0x800;

// ControlRecord: 32 bytes.
inline constexpr uint32_t kControlRecordSize = 32;
enum ControlKind : uint16_t {
  kStatic = 1,
  kEdit = 2,
  kPushButton = 3,
  kCheckBox = 4,
  kRadioButton = 5,
  kGroupBox = 6,
  kProgressBar = 12,
  kRichEdit = 15,
};
inline constexpr uint32_t kControlEditLook = 0x1;

struct ControlRecord {
  uint16_t kind = 0;
  uint16_t id = 0;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  uint32_t flags = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

void WriteControlRecord(ByteWriter& out, const ControlRecord& control);
// Reads the record at `offset`; false when it does not lie inside `size` bytes.
bool ReadControlRecord(const uint8_t* bytes, size_t size, size_t offset, ControlRecord* out);

}  // namespace ferry::format::page_layout
