/*
 * Validates the SetupHeader record once, then serves its fields, texts and layouts from memory.
 * PrepareSetupHeader must run first: it checks the record, keeps a borrowed pointer to its bytes
 * in g_setup and resolves the page layouts. The accessors depend on SetupHeaderReady, so they fall
 * back to 0, false or null when the accepted record is not the loaded one.
 */
#include "package/setup_header.h"

#include <initializer_list>

#include "format/byte_reader.h"
#include "package/package_state.h"

namespace ferry::stub {
namespace {

namespace sh = format::setup_header;
namespace pl = format::page_layout;

struct SetupHeaderState {
  const uint8_t* bytes = nullptr;  // the record PrepareSetupHeader accepted
  uint32_t size = 0;
  const uint8_t* page_layouts[sh::kPageKindCount] = {};
};

SetupHeaderState g_setup;

// The caller must know that four bytes at the offset lie inside the record; HeaderInside tests
// kMinSize first for this.
uint32_t FieldOf(const Record& header, uint32_t offset) {
  return format::LoadU32(header.bytes + offset);
}

bool TextInside(const Record& header, uint32_t field) {
  uint32_t offset = FieldOf(header, field);
  return offset == 0 || format::TextAt(header.bytes, header.size, offset) != nullptr;
}

// A count of 0 passes whatever the offset, so read the count before following a list pointer. The
// 64-bit count keeps the product from wrapping, even for 0xFFFFFFFF records.
bool ControlsInside(uint32_t size, uint64_t offset, uint64_t count) {
  if (count == 0) return true;
  return offset != 0 && format::RangeInside(size, offset, count * pl::kControlRecordSize);
}

bool LayoutInside(const Record& header, uint32_t offset) {
  if (offset == 0) return true;
  if (!format::RangeInside(header.size, offset, pl::kHeaderSize)) return false;
  const uint8_t* layout = header.bytes + offset;
  // List offsets count from the layout, so the bound shrinks too: in a 1000-byte record, a layout
  // at 900 leaves 100 bytes for its fixed part and lists.
  uint32_t left = header.size - offset;  // the layout's bytes up to the record's end
  return ControlsInside(left, format::LoadU32(layout + pl::kPageControls),
                        format::LoadU16(layout + pl::kPageControlCount)) &&
         ControlsInside(left, format::LoadU32(layout + pl::kBannerControls),
                        format::LoadU16(layout + pl::kBannerControlCount));
}

bool HeaderInside(const Record& header) {
  if (!header.present() || header.size < sh::kMinSize) return false;
  if (!ControlsInside(header.size, FieldOf(header, sh::kButtonBarControls),
                      FieldOf(header, sh::kButtonBarControlCount))) {
    return false;
  }
  for (uint32_t field : {sh::kInstalledKeyPath, sh::kRequiredFile, sh::kDownloadLocation}) {
    if (!TextInside(header, field)) return false;
  }
  for (uint32_t kind = 0; kind < sh::kPageKindCount; ++kind) {
    if (!LayoutInside(header, FieldOf(header, sh::kPageLayouts + 4 * kind))) return false;
  }
  return true;
}

}  // namespace

RecordStatus PrepareSetupHeader(Record* header, bool show_wizard, bool* silent_mode) {
  // Cleared before the check, so that a rejected record leaves no earlier header ready.
  g_setup = SetupHeaderState{};
  if (!HeaderInside(*header)) return RecordStatus::kInvalid;
  g_setup.bytes = header->bytes;
  g_setup.size = header->size;
  for (uint32_t kind = 0; kind < sh::kPageKindCount; ++kind) {
    uint32_t offset = FieldOf(*header, sh::kPageLayouts + 4 * kind);
    g_setup.page_layouts[kind] = offset != 0 ? header->bytes + offset : nullptr;
  }
  uint32_t flags = FieldOf(*header, sh::kFlags);
  if (flags & sh::kSilent) {
    if (show_wizard) {
      flags &= ~sh::kSilent;
      // g_setup points at these same bytes, so later flag reads see the change.
      header->bytes[0] = uint8_t(flags);
      header->bytes[1] = uint8_t(flags >> 8);
    } else {
      *silent_mode = true;
    }
  }
  return RecordStatus::kOk;
}

bool SetupHeaderReady() {
  // The comparison retires g_setup once the loaded record is freed and its pointer becomes null.
  return g_setup.bytes != nullptr && g_setup.bytes == g_package.setup_header.bytes;
}

uint32_t SetupU32(uint32_t field_offset) {
  // A field past the end of a short record reads as 0.
  if (!SetupHeaderReady() || !format::RangeInside(g_setup.size, field_offset, 4)) return 0;
  return format::LoadU32(g_setup.bytes + field_offset);
}

bool SetupFlag(uint32_t flag) { return (SetupU32(sh::kFlags) & flag) != 0; }
bool SetupOption(uint32_t option) { return (SetupU32(sh::kOptions) & option) != 0; }

const char* SetupText(uint32_t field_offset) {
  uint32_t offset = SetupU32(field_offset);
  // TextAt gets the record's size here too, which covers text fields that HeaderInside does not
  // test.
  return format::TextAt(g_setup.bytes, g_setup.size, offset);
}

const uint8_t* SetupRecordBytes() { return SetupHeaderReady() ? g_setup.bytes : nullptr; }

const uint8_t* ButtonBarControls() {
  uint32_t offset = SetupU32(sh::kButtonBarControls);
  return offset != 0 ? g_setup.bytes + offset : nullptr;
}

const uint8_t* PageLayoutOfKind(uint32_t kind) {
  if (!SetupHeaderReady() || kind >= sh::kPageKindCount) return nullptr;
  return g_setup.page_layouts[kind];
}

}  // namespace ferry::stub
