// What `[setup] style` sets: the SetupHeader defaults of each style (the page layouts'
// colours follow the style in layouts.cpp). The manifest's own keys are applied after,
// so every default stays overridable.
#pragma once
#include "builder/model.h"

namespace ferry::builder {

// Puts the defaults of `style` into a default-constructed `setup` (its style included).
// Classic is what such a Setup already holds.
void ApplyStyle(Style style, Setup& setup);

// "modern" or "classic"; nullopt for any other word.
std::optional<Style> StyleNamed(const std::string& word);

}  // namespace ferry::builder
