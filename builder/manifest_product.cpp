// [product]: the product's names, its licence file, its install scope and architecture.
#include <algorithm>

#include "builder/io.h"
#include "builder/languages.h"
#include "builder/manifest.h"
#include "builder/manifest_sections.h"
#include "builder/product_record.h"
#include "builder/texts.h"

namespace ferry::builder::manifest {

namespace fs = std::filesystem;

namespace {

// `scope` and `ask-default`, the answer that a silent run of an "ask" Package takes.
void ReadScope(Table& product, Model& m) {
  // The scope has to be stored before ask-default is read, because the check there looks at
  // m.scope.
  if (auto v = product.Str("scope")) {
    auto scope = ParseScope(*v);
    if (!scope)
      product.Fail("scope", "unknown scope '" + *v + "' (known: " + ScopeNameList() + ")");
    m.scope = *scope;
  }
  if (auto v = product.Str("ask-default")) {
    auto answer = ParseScope(*v);
    // "ask" is a valid scope but no answer to the question, so it is refused along with unknown
    // words.
    if (!answer || *answer == Scope::kAsk)
      product.Fail("ask-default", "expected \"user\" or \"machine\", not '" + *v + "'");
    if (m.scope != Scope::kAsk)
      product.Fail("ask-default",
                   "only with scope = \"ask\": it answers the question a silent run does not ask");
    m.ask_default = *answer;
  }
}

// Without the key the model keeps the architecture it already has.
void ReadArchitecture(Table& product, Model& m) {
  auto v = product.Str("architecture");
  if (!v) return;
  auto architecture = ParseArchitecture(*v);
  if (!architecture)
    product.Fail("architecture",
                 "unknown architecture '" + *v + "' (known: " + ArchitectureNameList() + ")");
  m.architecture = *architecture;
}

// `languages`: codes of the builder's message sets, each once; the first is the fallback.
void ReadLanguages(Table& product, Model& m) {
  auto codes = product.Strings("languages");
  // A missing key leaves the model's languages alone, while an empty list is an error.
  if (!codes) return;
  if (codes->empty()) product.Fail("languages", "a Package needs at least one language");
  std::vector<std::string> languages;
  for (const std::string& code : *codes) {
    const messages::TextSet* set = messages::FindTextSet(code);
    if (!set)
      product.Fail("languages", "unknown language '" + code + "' (known: " + KnownLanguageCodes() + ")");
    std::string known(set->code);  // as the builder spells it: "pt-br" is "pt-BR"
    // The builder's spelling is compared, not the manifest's, so "pt-br" next to "pt-BR" counts as
    // a repeat.
    if (std::find(languages.begin(), languages.end(), known) != languages.end())
      product.Fail("languages", "'" + known + "' is listed twice");
    languages.push_back(known);
  }
  // The order of the manifest is kept, since the first entry has a special role.
  m.languages = languages;
}

// `id` and the settings of updates over an installed copy.
void ReadUpdate(Table& product, Model& m) {
  // Each setting falls back to the value already in u, so the defaults live in ProductUpdate and
  // not here.
  ProductUpdate& u = m.update;
  if (auto id = product.Str("id")) {
    std::string problem = ProductIdProblem(*id);
    if (!problem.empty()) product.Fail("id", problem);
    u.id = *id;
  }
  u.allow_folder_change = product.Bool("allow-folder-change-on-update").value_or(u.allow_folder_change);
  u.allow_downgrade = product.Bool("allow-downgrade").value_or(u.allow_downgrade);
  u.close_applications = product.Bool("close-applications").value_or(u.close_applications);
  // The limits are seconds, from 1 to 600, so the cast can't lose anything.
  u.close_timeout_seconds = uint32_t(product.Int("close-timeout", 1, 600).value_or(u.close_timeout_seconds));
  u.restart_applications = product.Bool("restart-applications").value_or(u.restart_applications);
}

}  // namespace

// Fills the model's product fields and returns the licence text, or nothing when the table names
// no licence; the text is not stored in the model here.
std::optional<std::string> ReadProduct(Table& root, Context& c, Model& m) {
  auto product = root.Sub("product");
  // There is no table whose position could be reported, so the message points to the first line.
  if (!product) throw ManifestError(c.file() + ":1: product: the manifest needs a [product] table");
  auto product_name = product->Str("name");
  if (!product_name || product_name->empty()) product->Fail("name", "the product needs a name");
  m.product = *product_name;
  // The title falls back to the name, which must therefore be set first.
  m.title = product->Str("title").value_or(m.product);
  m.version = product->Str("version").value_or("");
  m.publisher = product->Str("publisher").value_or("");
  ReadScope(*product, m);
  ReadArchitecture(*product, m);
  ReadLanguages(*product, m);
  ReadUpdate(*product, m);
  std::optional<std::string> license;
  // The key is tested before the call because LicenseText takes its presence for granted.
  if (product->Get("license")) license = LicenseText(*product, "license", c);
  product->Done();
  return license;
}

// The key must exist, as the path is dereferenced untested. The result has CR LF line ends, none
// of them at the end of the text, and has its markup escaped unless the manifest says that it
// contains markup.
std::string LicenseText(Table& t, const std::string& name, Context& c) {
  auto path = t.Str(name);
  fs::path p = c.Resolve(*path);
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) t.Fail(name, "no such file '" + *path + "'");
  std::vector<uint8_t> bytes = ReadWholeFile(p);
  // Skips a UTF-8 byte order mark, which would otherwise become part of the text.
  size_t at = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  std::string text;
  for (; at < bytes.size(); ++at) {
    char ch = char(bytes[at]);
    // This also stops UTF-16 files, where each plain Latin letter comes with a NUL byte.
    if (ch == '\0') t.Fail(name, "'" + *path + "' is not a text file (it holds NUL bytes)");
    // Every CR is dropped and every LF gets a new one, so "a\nb" and "a\r\nb" both end up as
    // "a\r\nb".
    if (ch == '\r') continue;
    if (ch == '\n') text += '\r';
    text += ch;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Tested after the trimming, so a file of nothing but line ends counts as empty.
  if (text.empty()) t.Fail(name, "'" + *path + "' is empty");
  // The switch is a second key built from the first: for "license" it is "license-markup". Without
  // it, characters that would act as markup are shown literally.
  return t.Bool(name + "-markup").value_or(false) ? text : EscapeMarkup(text);
}

}  // namespace ferry::builder::manifest
