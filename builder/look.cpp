/*
 * Chooses a Variant's default pages, lists the page kinds that need a layout, and completes and
 * checks the look of the whole Model. FinishLook has to run once the Variants' pages are known,
 * because LayoutKinds gathers them. It first settles the common side picture, making one if the
 * manifest chose none, then checks picture numbers and pane sizes, and at last builds each layout
 * once to bring out errors. Problems found there leave as ModelError.
 */
#include "builder/look.h"

#include <algorithm>

#include "builder/layouts.h"
#include "builder/model_check.h"
#include "builder/pictures.h"
#include "builder/records.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

namespace vt = format::variant_table;

[[noreturn]] void Refuse(const Locations& where, const std::string& key, const std::string& why) {
  throw ModelError(where.Of(key) + ": " + why);
}

std::string LayoutKey(uint8_t kind, const std::string& field) {
  return "layouts." + ValueName(PageNames(), kind) + "." + field;
}

}  // namespace

std::vector<uint8_t> DefaultPages(const Variant& v, const std::string& product, size_t variant_count,
                                  Style style) {
  std::vector<uint8_t> pages{vt::kPageWelcome};
  if (variant_count > 1) pages.push_back(vt::kPageVersion);
  // A page's message group is its kind's: the licence text is MessageId 2.3.
  std::vector<std::string> license = VariantMessages(v, vt::kPageLicense, product, style);
  // The size is tested before index 3 is read. An emptied licence text leaves the whole page out.
  if (license.size() > 3 && !license[3].empty()) pages.push_back(vt::kPageLicense);
  for (uint8_t k : {vt::kPageDirectory, vt::kPageConfirmation, vt::kPageInstalling, vt::kPageEnd})
    pages.push_back(k);
  return pages;
}

// Kinds the manifest lists replace the pages' own. Otherwise the pages of all Variants are joined,
// and must be sorted first because std::unique drops only neighbouring duplicates.
std::vector<uint8_t> LayoutKinds(const Model& m) {
  std::vector<uint8_t> kinds = m.setup.layout_kinds;
  if (kinds.empty())
    for (const Variant& v : m.variants) kinds.insert(kinds.end(), v.pages.begin(), v.pages.end());
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  return kinds;
}

void FinishLook(Model& m) {
  Setup& s = m.setup;
  const Locations& where = m.where;
  std::vector<uint8_t> kinds = LayoutKinds(m);
  // Unset and 0 differ: unset asks for the builder's picture, 0 for none. Both branches below set
  // a value, so a second run adds no second bitmap.
  if (!s.side_picture) {
    // The builder's own picture, for every side pane that shows the common one.
    int32_t width = 0;
    for (uint8_t kind : kinds) {
      if (!vt::IsPageKind(uint32_t(kind))) continue;
      auto edit = s.layouts.find(kind);
      // A layout that names its own picture does not count towards the width of the common one.
      if (edit != s.layouts.end() && edit->second.side_picture) continue;
      Setup probe = s;
      probe.side_picture = 0;
      try {
        // The widest pane decides: a default of 164 on one page and an edited 200 on another give
        // a picture 200 wide.
        width = std::max(width, PageLayoutSpec(kind, probe, int(m.variants.size())).side_width);
      } catch (const LayoutError&) {
        // Reported below, with the layout checks.
      }
    }
    int32_t height = s.frame_height - s.button_bar_height;
    if (width > 0 && height > 0) {
      m.side_bitmaps.push_back(DefaultSidePicture(width, height, s.style));
      // Numbers start at 1, so the size after the push is the new picture's number: with two
      // bitmaps before it, it is 3.
      s.side_picture = uint32_t(m.side_bitmaps.size());
    } else {
      s.side_picture = 0;
    }
  }

  // Counted after the builder's picture was added, so that its number passes the check. Index 0
  // passes too, as it means no picture.
  uint32_t count = uint32_t(m.side_bitmaps.size());
  auto check_index = [&](const std::string& key, uint32_t index) {
    if (index > count)
      Refuse(where, key, "picture " + std::to_string(index) + " does not exist (there are " +
                             std::to_string(count) + " side bitmaps)");
  };
  check_index("setup.side-picture", s.side_picture.value_or(0));
  check_index("setup.banner-picture", s.banner_picture);
  for (const auto& [kind, edit] : s.layouts) {
    if (edit.side_picture) check_index(LayoutKey(kind, "side-picture"), *edit.side_picture);
    if (edit.banner_picture) check_index(LayoutKey(kind, "banner-picture"), *edit.banner_picture);
    // Pane sizes are checked before the layouts are built below, so that no page area gets a
    // negative width or height.
    if (edit.side_width && (*edit.side_width < 0 || *edit.side_width > s.frame_width))
      Refuse(where, LayoutKey(kind, "side-width"), "the side pane must fit the frame's width (" +
                                                       std::to_string(s.frame_width) + ")");
    if (edit.banner_height && (*edit.banner_height < 0 ||
                               *edit.banner_height > s.frame_height - s.button_bar_height))
      Refuse(where, LayoutKey(kind, "banner-height"),
             "the banner must fit above the button bar (" +
                 std::to_string(s.frame_height - s.button_bar_height) + " pixels)");
  }
  std::vector<int32_t> widths;
  for (const Picture& p : m.side_bitmaps) widths.push_back(p.width);
  // The layouts are built only for the errors they throw; the results are dropped.
  try {
    ButtonBarControls(s);
    for (uint8_t kind : kinds)
      if (vt::IsPageKind(uint32_t(kind))) PageLayoutSpec(kind, s, int(m.variants.size()), widths);
    // Also covers layouts of kinds no Variant uses, so that a mistake in one of them is still
    // reported.
    for (const auto& [kind, edit] : s.layouts) PageLayoutSpec(kind, s, int(m.variants.size()), widths);
  } catch (const LayoutError& e) {
    throw ModelError(e.what());
  }
  for (size_t i = 0; i < m.backgrounds.size(); ++i) {
    const Background& b = m.backgrounds[i];
    if (b.screen_width <= 0 || b.screen_height <= 0)
      Refuse(where, "background[" + std::to_string(i) + "].screen", "a screen size is at least 1 x 1");
  }
}

}  // namespace ferry::builder
