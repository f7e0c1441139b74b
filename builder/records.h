// Record bodies, field by field: SetupHeader, TitleText, BackgroundStyle, SideBitmaps,
// ResolutionList, VariantTable, FileTable and UninstallExtras.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// Where one entry's stored item lies in the payload, and what it decodes to.
struct Placement {
  uint32_t payload_offset = 0;
  uint32_t stored_size = 0;
  uint32_t file_size = 0;
  uint32_t checksum = 0;
  uint16_t base_variant = 0;  // patch entries (kind bit 0) only
  int32_t base_entry = 0;
  uint32_t block_offset = 0;  // entries with kInBlock: where the file starts in its block
};

// Layouts for `layout_kinds` (the page kinds that get one); `picture_widths` are the
// SideBitmaps' widths (see PageLayoutSpec). Throws LayoutError.
std::vector<uint8_t> SetupHeaderBody(const Setup& setup, const std::vector<uint8_t>& layout_kinds,
                                     int variant_count, const std::vector<int32_t>& picture_widths = {});
std::vector<uint8_t> TitleTextBody(const std::string& title);
std::vector<uint8_t> BackgroundStyleBody(const TitleStyle& style);
// SideBitmaps: the count, the offsets, the packed DIBs (each at a 4-byte boundary).
std::vector<uint8_t> SideBitmapsBody(const std::vector<Picture>& pictures);
// ResolutionList: the count and each background picture's screen width and height.
std::vector<uint8_t> ResolutionListBody(const std::vector<Background>& backgrounds);
// The first language's texts come from variant.language_messages once ResolveLanguages
// has filled it, else from VariantMessages.
std::vector<uint8_t> VariantTableBody(const Variant& variant, const std::string& product,
                                      Style style);
std::vector<uint8_t> FileTableBody(const std::vector<FileItem>& files,
                                   const std::vector<Placement>& placements);
// One FileTable entry; throws when it does not fit its u16 size field.
std::vector<uint8_t> FileEntryBytes(const FileItem& file, const Placement& placement);
// Records 4663 (the manifest's keys and the product's "Uninstall" key), 4669 (the
// variant's registry values), 4665 (extensions) and 4666 (layout version, options),
// headers included; their bodies are described in format/uninstaller_data.h.
std::vector<uint8_t> UninstallExtrasBody(const Variant& variant);
// The uninstaller entry's own data: record 4660 (the uninstaller's texts in the first
// language), a record 4667 for each further language, and an open end record header.
std::vector<uint8_t> UninstallerEntryData(const Variant& variant, Style style);
// The texts of record 4660: the manifest's, else the style's defaults naming the product.
std::array<std::string, 6> UninstallerTexts(const Variant& variant, Style style);
// HKLM's "Uninstall" entry of a product.
std::string UninstallKeyPath(const std::string& product_name);

// The End page's view and launch texts emptied where the Variant has nothing to view or
// launch.
void DropUnusedEndTexts(const Variant& variant, std::vector<std::string>& texts);

// Texts of message group `group` for `variant`: the style's defaults, then its overrides.
std::vector<std::string> VariantMessages(const Variant& variant, int group,
                                         const std::string& product, Style style);

}  // namespace ferry::builder
