// The wizard's look as a whole: the default side picture, the default page sequence,
// and the checks that tie pictures and layouts together.
#pragma once
#include <cstdint>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// Welcome, Version (with several variants), License (when the variant has a licence
// text, MessageId 2.3), Directory, Confirmation, Installing, End.
std::vector<uint8_t> DefaultPages(const Variant& variant, const std::string& product,
                                  size_t variant_count, Style style);

// The page kinds that get a layout: `setup.page-layouts`, else every page of every
// variant's sequence; sorted, each once.
std::vector<uint8_t> LayoutKinds(const Model& model);

// Adds the builder's own side picture when the manifest chose none (sized to the widest
// side pane that shows it and to the frame above the button bar), then checks picture
// numbers, layouts and background pictures. Throws ModelError.
void FinishLook(Model& model);

}  // namespace ferry::builder
