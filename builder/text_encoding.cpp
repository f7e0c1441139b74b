/*
 * Settles whether a Package's texts are stored in the model's code page or as UTF-8, for all of
 * them together. InCodePage converts copies and leaves the model alone; EncodePackageTexts puts
 * them in place only if every text fitted. The copies are matched by position, so
 * ForEachPackageText must visit the same texts in the same order both times.
 */
#include "builder/text_encoding.h"

#include <optional>
#include <vector>

#include "builder/host.h"
#include "builder/model_check.h"
#include "builder/package_texts.h"
#include "builder/records.h"
#include "builder/utf8.h"
#include "format/file_table.h"
#include "format/setup_header.h"

namespace ferry::builder {
namespace {

namespace sh = format::setup_header;

constexpr uint16_t kUtf8CodePage = 65001;

// Each text in the code page, in visiting order; nullopt when one has no exact form
// there (the Package is then UTF-8).
std::optional<std::vector<std::string>> InCodePage(Model& m) {
  std::vector<std::string> converted;
  bool fits = !m.force_utf8;
  ForEachPackageText(m, [&](std::string& text, const std::string& key) {
    if (!IsValidUtf8(text)) throw ModelError(m.where.Of(key) + ": not valid UTF-8");
    // Comes after the UTF-8 check, so that texts behind the first misfit, and those of a Package
    // forced to UTF-8, are still validated.
    if (!fits) return;
    std::optional<std::string> ansi = IsAscii(text) ? text : ToCodePage(text, m.code_page);
    if (ansi) converted.push_back(std::move(*ansi));
    fits = ansi.has_value();
  });
  if (!fits) return std::nullopt;
  return converted;
}

void RefreshUninstallerEntries(Model& m) {
  for (Variant& v : m.variants)
    for (FileItem& f : v.files)
      if (f.kind & format::file_table::kKindUninstaller) f.inline_data = UninstallerEntryData(v, m.setup.style);
}

}  // namespace

void EncodePackageTexts(Model& m) {
  std::optional<std::vector<std::string>> converted = InCodePage(m);
  if (converted) {
    size_t next = 0;
    ForEachPackageText(m, [&](std::string& text, const std::string&) { text = std::move((*converted)[next++]); });
    m.setup.options &= ~sh::kUtf8Texts;
    // Code page 1252 is written as 0, any other by its number: 1250 stays 1250.
    m.setup.text_code_page = m.code_page == 1252 ? 0 : uint16_t(m.code_page);
  } else {
    m.setup.options |= sh::kUtf8Texts;
    m.setup.text_code_page = kUtf8CodePage;
  }
  // Must come last: the uninstaller's data is made from the Variant, whose texts may just have
  // been converted.
  RefreshUninstallerEntries(m);
}

bool HasUtf8Texts(const Model& m) { return (m.setup.options & sh::kUtf8Texts) != 0; }

}  // namespace ferry::builder
