// The default page layouts and the button bar, in the form the wizard reads them from
// the SetupHeader's data area.
#pragma once
#include <cstdint>
#include <vector>

#include "builder/model.h"
#include "format/page_layout.h"

namespace ferry::builder {

// Back (1045), Next (1, default push button) and Exit (2), right-aligned in the bar.
std::vector<format::page_layout::ControlRecord> ButtonBarControls(const Setup& setup);

// The complete PageLayout of `kind`, header and control records; `variant_count` sizes
// the Version page's list of radio buttons.
std::vector<uint8_t> DefaultPageLayout(int kind, const Setup& setup, int variant_count);

}  // namespace ferry::builder
