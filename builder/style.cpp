#include "builder/style.h"

#include "format/setup_header.h"

namespace ferry::builder {
namespace {

namespace sh = format::setup_header;

// The dialog font of Windows Vista and later: Segoe UI 9 pt, -12 pixels at 96 DPI.
Font DialogFont() {
  Font f;
  f.height = -12;
  f.face = "Segoe UI";
  return f;
}

}  // namespace

void ApplyStyle(Style style, Setup& setup) {
  setup.style = style;
  if (style == Style::kClassic) return;
  // A window of its own, in the middle of the desktop: no full-screen background.
  setup.flags = 0;
  // The button bar stands apart from the white page by its colour alone.
  setup.options = sh::kKeepVisualStyles;
  setup.font = DialogFont();
  setup.button_bar_color = 0xFFFFFFFF;  // the system's dialog colour
}

std::optional<Style> StyleNamed(const std::string& word) {
  if (word == "modern") return Style::kModern;
  if (word == "classic") return Style::kClassic;
  return std::nullopt;
}

}  // namespace ferry::builder
