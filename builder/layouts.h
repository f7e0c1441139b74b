// The page layouts and the button bar, in the form the wizard reads them from the
// SetupHeader's data area: the default look, with the manifest's changes applied.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "builder/model.h"
#include "builder/names.h"
#include "format/page_layout.h"

namespace ferry::builder {

// A manifest change that cannot be applied ("a new control needs a class"); the
// message starts with the change's manifest location.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Names the manifest uses: control classes (kinds), window styles and extended styles
// by their Win32 names, and PageLayout flags.
std::span<const Named> ControlClassNames();
std::span<const Named> ControlStyleNames();
std::span<const Named> ControlExStyleNames();
std::span<const Named> LayoutFlagNames();

// One PageLayout, field by field.
struct LayoutSpec {
  uint32_t flags = 0;
  uint32_t page_color = 0, text_color = 0, edit_color = 0;
  int32_t side_width = 0;
  uint32_t side_color = 0, side_picture = 0;
  int32_t banner_height = 0;
  uint32_t banner_color = 0, banner_text_color = 0, banner_picture = 0;
  std::vector<format::page_layout::ControlRecord> page_controls, banner_controls;
};

// Back (1045), Next (1, default push button) and Exit (2), right-aligned in the bar,
// with the manifest's changes. Throws LayoutError.
std::vector<format::page_layout::ControlRecord> ButtonBarControls(const Setup& setup);

// The layout of page `kind`: the default look laid out in the frame and the panes'
// sizes, then the manifest's changes from `setup.layouts`. `variant_count` sizes the
// Version page's list of radio buttons; `picture_widths` (SideBitmaps 1..N) leaves room
// for a banner picture at the right. Throws LayoutError.
LayoutSpec PageLayoutSpec(int kind, const Setup& setup, int variant_count,
                          const std::vector<int32_t>& picture_widths = {});
std::vector<uint8_t> LayoutBytes(const LayoutSpec& layout);
std::vector<uint8_t> PageLayout(int kind, const Setup& setup, int variant_count,
                                const std::vector<int32_t>& picture_widths = {});

// The MessageId whose text a control shows: the installer fills controls 1000 to 1003
// of page K with K.2 to K.5, the banner's 1046 and 1047 with K.0 and K.1, and a few
// more by id. None for controls that get no text from the messages.
enum class ControlList { kPage, kBanner, kButtonBar };
std::optional<std::pair<int, int>> ControlMessage(int kind, ControlList list, uint16_t id);

}  // namespace ferry::builder
