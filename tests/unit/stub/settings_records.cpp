/*
 * Builds setup header and variant table records in memory and loads them into the stub's global
 * state for tests. Each builder writes a zeroed fixed part, appends variable data behind it and
 * patches the offsets into the fixed fields. LoadSetupHeader places a header in g_package and
 * prepares it; ResetLoadedState clears that state again.
 */
#include "settings_records.h"

#include "common/memory.h"
#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/setup_header.h"
#include "format/variant_table.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "package/variants.h"

namespace ferry::stub::testing {
namespace {

// Each control takes 32 bytes (2 + 2 + 28) and ids count up from first_id. The page layouts below
// rely on this size.
void Controls(format::ByteWriter& w, uint16_t first_id, int count) {
  for (int i = 0; i < count; ++i) {
    w.U16(3);
    w.U16(uint16_t(first_id + i));
    w.Zeros(28);
  }
}

}  // namespace

void OwnedRecord::PutU32(uint32_t at, uint32_t value) {
  // Stores the low byte first: 0x80000001 becomes 01 00 00 80. at() throws if the field runs past
  // the record.
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = uint8_t(value >> (8 * i));
}

// No bounds check here: four bytes from `at` on must lie inside the record.
uint32_t OwnedRecord::GetU32(uint32_t at) const { return format::LoadU32(bytes.data() + at); }

OwnedRecord SetupHeaderRecord(uint32_t flags, std::initializer_list<uint32_t> kinds) {
  namespace sh = format::setup_header;
  format::ByteWriter w;
  w.Zeros(sh::kMinSize);
  w.PatchU32(sh::kFlags, flags);
  w.PatchU32(sh::kFrameWidth, 490);
  w.PatchU32(sh::kFrameHeight, 348);
  w.PatchU32(sh::kButtonBarControlCount, 3);
  // w.size() is the offset of whatever is written next, so the patch has to come directly before
  // the data it points to.
  w.PatchU32(sh::kButtonBarControls, uint32_t(w.size()));
  Controls(w, 1045, 3);
  w.PatchU32(sh::kInstalledKeyRoot, 0x80000001u);
  w.PatchU32(sh::kInstalledKeyPath, uint32_t(w.size()));
  w.CString("Software\\Quillmere");
  w.PatchU32(sh::kRequiredFile, uint32_t(w.size()));
  w.CString("#Windows#\\win.ini");
  w.PatchU32(sh::kDownloadLocation, uint32_t(w.size()));
  w.CString("http://example.invalid/parts/");
  for (uint32_t kind : kinds) {
    size_t layout = w.size();
    // One 4-byte offset per page kind; kinds not listed keep offset 0.
    w.PatchU32(sh::kPageLayouts + 4 * kind, uint32_t(layout));
    w.U32(kind);  // flags: lets a test tell the layouts apart
    w.Zeros(40);
    w.U16(1);
    w.U16(1);
    // The fields before the controls take 4 + 40 + 2 + 2 + 4 + 4 = 56 bytes. Counted from the
    // layout's start, the two controls lie at 56 and 56 + 32 = 88.
    w.U32(56);
    w.U32(56 + 32);
    Controls(w, 1000, 2);
  }
  return OwnedRecord{w.Take()};
}

OwnedRecord VariantTableRecord(const VariantTexts& texts) {
  namespace vt = format::variant_table;
  format::ByteWriter w;
  w.Zeros(vt::kMinSize);
  w.PatchU32(vt::kVariantFlags, 0xE2);
  w.PatchU32(vt::kVariantFlags2, 0x20000000);
  w.PatchU32(vt::kProductName, uint32_t(w.size()));
  w.CString("Quillmere");
  w.PatchU32(vt::kVariantName, uint32_t(w.size()));
  w.CString(texts.variant_name);
  w.PatchU32(vt::kDefaultFolder, uint32_t(w.size()));
  w.CString(texts.default_folder);
  for (const auto& [group, strings] : texts.groups) {
    w.PatchU32(vt::kMessageGroups + 4 * group, uint32_t(w.size()));
    // The number of strings precedes the strings themselves.
    w.U16(uint16_t(strings.size()));
    for (const std::string& text : strings) w.CString(text);
  }
  OwnedRecord record{w.Take()};
  // Page numbers are single bytes set directly in the finished record. Entries beyond
  // kPageSequenceSize are ignored, and unused places stay 0.
  for (size_t i = 0; i < texts.pages.size() && i < vt::kPageSequenceSize; ++i) {
    record.bytes[vt::kPageSequence + i] = texts.pages[i];
  }
  return record;
}

RecordStatus LoadSetupHeader(OwnedRecord& header, bool show_wizard, bool* silent) {
  bool ignored = false;
  g_package.setup_header = header.record();
  // `silent` may be null when a test does not care about the result.
  return PrepareSetupHeader(&g_package.setup_header, show_wizard, silent ? silent : &ignored);
}

void ResetLoadedState() {
  for (VariantSlot& slot : g_package.slots) {
    // The folder has to be freed before the slot is overwritten, or its pointer would be lost. The
    // loop covers all slots, whatever variant_count says.
    Free(&slot.install_folder);
    slot = VariantSlot{};
  }
  g_package.variant_count = 0;
  g_package.setup_header = Record{};
  g_current = CurrentVariant{};
  g_message_owners = MessageOwners{};
}

}  // namespace ferry::stub::testing
