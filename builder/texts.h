// The default English texts of a Variant's 13 message groups.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "builder/model.h"
#include "format/variant_table.h"

namespace ferry::builder {

inline constexpr int kMessageGroupCount = int(format::variant_table::kGroupCount);

// The texts of group `group` (0 to 12) in the wording of `style`, with `product` put in
// place of the product name. Group 9 is empty; 11 holds Ferry's texts of the
// command-line switches, 12 those of an update over an installed version and of the
// programs that hold its files. Modern texts come from messages::English(), classic ones
// from the original table, which stays as it was; group 12, which that table never had,
// comes from messages::English() in both styles.
std::vector<std::string> DefaultMessages(int group, const std::string& product, Style style);

// Text 11.6, formatted by the installer with "x64" or "Arm64": a 64-bit product refused
// on Windows that cannot run it. Only 64-bit Packages carry it, so that a 32-bit
// Package stays what earlier builders wrote.
std::string UnsupportedSystemText(const std::string& product, Style style);

// The uninstaller's six texts (title, question, progress, done, restart, damaged) naming
// `product`, in the wording of `style`.
std::array<std::string, 6> DefaultUninstallerTexts(const std::string& product, Style style);

// `plain` as a message text that shows exactly as written: every '<' that would start
// a tag is followed by an empty italic run, which breaks the tag and shows nothing.
std::string EscapeMarkup(const std::string& plain);

// The longest text (in characters, without the NUL) that a MessageId may hold, or 0
// when it has no fixed limit: texts that the installer formats into 1024-byte buffers.
size_t MessageLimit(int group, int index);

}  // namespace ferry::builder
