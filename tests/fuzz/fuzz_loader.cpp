// The Package loader over arbitrary program files: the marker search, every record
// type, the completeness test, then everything read from the loaded records: each
// Variant's texts, messages and FileTable, the three lists, the page layouts, the
// background and side pictures.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/file_table.h"
#include "format/lists.h"
#include "format/variant_table.h"
#include "memory_source.h"
#include "package/file_entries.h"
#include "package/package.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "settings_fakes.h"
#include "wizard/layout.h"
#include "wizard/pictures.h"

namespace {

using namespace ferry::stub;
namespace vt = ferry::format::variant_table;
namespace lists = ferry::format::lists;

// Works on a copy because Scramble changes the bytes in place, and the record's own bytes belong
// to the loaded Package. An absent record is skipped before its pointer is used.
void WalkList(const Record& record) {
  if (!record.present()) return;
  std::vector<uint8_t> body(record.bytes, record.bytes + record.size);
  lists::Scramble(body.data(), body.size(), 0);  // any base: the walk must hold
  // Each body is walked as all three entry types, whichever list it came from. A new reader per
  // pass starts again at the first entry.
  for (int kind = 0; kind < 3; ++kind) {
    lists::ListReader reader(body.data(), body.size());
    lists::IniEntry ini;
    lists::RegEntry reg;
    lists::PatchEntry patch;
    if (kind == 0) while (reader.Next(&ini)) {}
    if (kind == 1) while (reader.Next(&reg)) {}
    if (kind == 2) while (reader.Next(&patch)) {}
  }
}

// SelectVariant has to come first: VariantText and MessageText take no index, so they depend on
// the current selection.
void ReadVariant(int index) {
  SelectVariant(index);
  for (uint32_t offset = 0; offset < 200; offset += 4) VariantText(offset);
  VariantNameOf(index);
  for (uint32_t group = 0; group < vt::kGroupCount; ++group) {
    for (uint32_t i = 0; i < 40; ++i) MessageText(group, i);
    // An index far beyond the 0 to 39 tried above, for every group.
    MessageText(group, 0xFFFF);
  }
  // The callback is empty because the walk over the entries is itself the test.
  ForEachEntry([](ferry::format::file_table::FileEntry*) {});
  const VariantSlot& slot = g_package.slots[index];
  WalkList(slot.ini_list);
  WalkList(slot.reg_values);
  WalkList(slot.file_patches);
}

void ReadPictures() {
  DibView view;
  ReadBackgroundPicture(g_package.background_bitmap, &view);
  for (uint32_t i = 0; i < 4; ++i) SidePicture(g_package.side_bitmaps, i, &view);
  for (uint32_t kind = 0; kind < 16; ++kind) {
    PageLayoutView layout;
    // A refused kind is skipped, so the counts that bound the loops below come only from a layout
    // that was read.
    if (!ReadPageLayout(kind, &layout)) continue;
    ferry::format::page_layout::ControlRecord control;
    for (uint32_t i = 0; i < layout.page_count; ++i) ControlAt(layout.page_controls, layout.page_count, i, &control);
    for (uint32_t i = 0; i < layout.banner_count; ++i) ControlAt(layout.banner_controls, layout.banner_count, i, &control);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ferry::stub::testing::FakeSettingsPlatform platform;
  std::vector<uint8_t> bytes(data, data + size);
  ferry::stub::testing::MemorySource source(bytes);
  source.reads_left = 100000;
  LoadOptions options;
  options.screen_width = 1024;
  options.screen_height = 768;
  // Every outcome except kFailed is walked, not just one of them.
  if (LoadFromSource(source, options) != LoadOutcome::kFailed) {
    for (int v = 0; v < g_package.variant_count; ++v) ReadVariant(v);
    ReadPictures();
  }
  // Also runs after a failed load: g_package is global, so leftovers would otherwise reach the
  // next input in the same process.
  FreePackage();
  return 0;
}
