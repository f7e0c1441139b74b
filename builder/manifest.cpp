// The manifest as a whole: its sections read in order (manifest_sections.h), then the
// defaults that depend on several of them, then the model's checks.
#include "builder/manifest.h"

#include <toml++/toml.h>

#include <fstream>
#include <sstream>

#include "builder/look.h"
#include "builder/manifest_sections.h"
#include "builder/manifest_table.h"
#include "builder/model_check.h"

namespace ferry::builder {

namespace fs = std::filesystem;

// Turns a manifest's TOML text into a finished Model. ReadManifest loads the file and passes its
// folder on as the base; ParseManifest lets the section readers fill one Model in a fixed order,
// with overrides and defaults applied between them. Syntax faults and ModelError both leave as
// ManifestError. ParseMethod serves the command line too and leaves the error text to its caller.
std::optional<Method> ParseMethod(const std::string& name) {
  if (name == "zlib") return Method::kZlib;
  if (name == "bzip2") return Method::kBzip2;
  if (name == "lzma") return Method::kLzma;
  if (name == "auto") return Method::kAuto;
  return std::nullopt;
}

Model ParseManifest(const std::string& text, const std::string& name, const fs::path& base_dir,
                    std::optional<Scope> scope, std::optional<Architecture> architecture) {
  toml::table doc;
  try {
    doc = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    // Gives the form "ferry.toml:12: description".
    throw ManifestError(name + ":" + std::to_string(e.source().begin.line) + ": " +
                        std::string(e.description()));
  }
  Model m;
  // Takes the address of m.where, so m must outlive c.
  manifest::Context c(name, base_dir, &m.where);
  manifest::Table root(c, doc, "");
  std::optional<std::string> license = manifest::ReadProduct(root, c, m);
  // After ReadProduct, which could overwrite the override, and before the remaining sections are
  // read.
  if (scope) m.scope = *scope;
  if (architecture) m.architecture = *architecture;
  manifest::PictureShelf shelf{m, {}};
  manifest::ReadPackage(root, c, m, shelf);
  if (auto setup = root.Sub("setup")) manifest::ReadSetup(*setup, m, shelf);
  if (auto style = root.Sub("title-style")) manifest::ReadTitleStyle(*style, m.title_style);
  // Runs parallel to m.variants: entry i tells whether variant i listed its own pages.
  std::vector<bool> pages_given = manifest::ReadVariants(root, c, m);
  manifest::ControlTexts control_texts;
  if (auto layouts = root.Sub("layouts")) manifest::ReadLayouts(*layouts, m, shelf, control_texts);
  manifest::ReadBackgrounds(root, c, m);
  for (size_t i = 0; i < m.variants.size(); ++i) {
    Variant& v = m.variants[i];
    // A variant's own messages win over control texts, and both over the licence file.
    for (const auto& [id, text] : control_texts) v.messages.try_emplace(id, text);
    if (license) v.messages.try_emplace({2, 3}, *license);
    // Must follow the licence text, since message 2.3 decides whether the License page is in the
    // sequence.
    if (!pages_given[i]) v.pages = DefaultPages(v, m.product, m.variants.size(), m.setup.style);
  }
  root.Done();
  try {
    FinishModel(m);
  } catch (const ModelError& e) {
    throw ManifestError(e.what());
  }
  return m;
}

Model ReadManifest(const fs::path& path, std::optional<Scope> scope,
                   std::optional<Architecture> architecture) {
  // Binary mode keeps the bytes free of newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ManifestError(path.string() + ": cannot read the manifest");
  std::stringstream text;
  text << in.rdbuf();
  // For a bare "ferry.toml" the parent path is empty.
  return ParseManifest(text.str(), path.string(), path.parent_path(), scope, architecture);
}

}  // namespace ferry::builder
