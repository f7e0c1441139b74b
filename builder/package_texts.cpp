/*
 * Hands the texts of a model to a callback by reference, each with a key spelling out the path to
 * it, so whatever the callback assigns lands in the model itself. ForEachPackageText goes from the
 * package-wide texts to the languages and then to each variant, and the helpers pass the visitor
 * down while lengthening the key prefix. They keep no state and test no text, so empty ones are
 * visited too.
 */
#include "builder/package_texts.h"

namespace ferry::builder {
namespace {

std::string Indexed(const std::string& key, size_t index) {
  return key + "[" + std::to_string(index) + "]";
}

void VisitSetup(Model& m, const PackageTextVisitor& visit) {
  visit(m.product, "product.name");
  visit(m.title, "title");
  visit(m.version, "product.version");
  visit(m.publisher, "product.publisher");
  visit(m.setup.installed_key_path, "setup.installed-key.path");
  visit(m.setup.required_file, "setup.required-file");
  visit(m.setup.download_location, "setup.download-location");
  visit(m.setup.font.face, "setup.font.face");
  visit(m.title_style.font.face, "title-style.font.face");
}

// The prefix is the entry's own key, so the caller passes none, unlike the other per-variant
// helpers.
void VisitFile(FileItem& f, const PackageTextVisitor& visit) {
  visit(f.name, f.key + ".name");
  visit(f.custom_folder, f.key + ".folder");
  for (size_t i = 0; i < f.shortcut_items.size(); ++i)
    visit(f.shortcut_items[i], Indexed(f.key + ".shortcut-item", i + 1));
}

void VisitLists(Variant& v, const std::string& key, const PackageTextVisitor& visit) {
  for (size_t i = 0; i < v.ini.size(); ++i) {
    auto& value = v.ini[i];
    // For the second entry of the first variant this gives "variant[0].ini[1]", and the four
    // fields add their suffix to it.
    std::string at = Indexed(key + ".ini", i);
    visit(value.file, at + ".file");
    visit(value.section, at + ".section");
    visit(value.key, at + ".key");
    visit(value.value, at + ".value");
  }
  for (size_t i = 0; i < v.registry.size(); ++i) {
    auto& value = v.registry[i];
    std::string at = Indexed(key + ".registry", i);
    visit(value.key, at + ".key");
    visit(value.name, at + ".name");
    visit(value.data, at + ".string");
  }
  for (size_t i = 0; i < v.patches.size(); ++i) visit(v.patches[i].file, Indexed(key + ".patches", i) + ".file");
  // Only the second half of each pair is visited. The key carries no index, so a message names the
  // list and not the entry.
  for (size_t i = 0; i < v.removed_keys.size(); ++i) visit(v.removed_keys[i].second, key + ".registry-keys");
}

void VisitUninstaller(UninstallerImage& u, const std::string& key, const PackageTextVisitor& visit) {
  visit(u.name, key + ".name");
  for (std::string& extension : u.extensions) visit(extension, key + ".extensions");
  for (RemovedKey& removed : u.registry_keys) visit(removed.path, key + ".registry-keys");
  for (size_t i = 0; i < u.texts.size(); ++i) visit(u.texts[i], Indexed(key + ".texts", i));
  visit(u.display_icon, key + ".display-icon");
}

void VisitLanguageTexts(Variant& v, const std::string& key, const PackageTextVisitor& visit) {
  for (LanguageMessages& language : v.language_messages) {
    // The code becomes part of the key: group 1, text 4 of a language coded "de" in the first
    // variant is "variant[0].messages.de.1.4".
    std::string at = key + ".messages." + language.code;
    for (size_t g = 0; g < language.groups.size(); ++g)
      for (size_t i = 0; i < language.groups[g].size(); ++i)
        visit(language.groups[g][i], at + "." + std::to_string(g) + "." + std::to_string(i));
    // These keys have the same form as those of the image's own texts in VisitUninstaller, and the
    // loop runs whether or not the variant has an uninstaller.
    for (size_t i = 0; i < language.uninstaller.size(); ++i)
      visit(language.uninstaller[i], Indexed(key + ".uninstaller.texts", i));
  }
}

void VisitVariant(Variant& v, const std::string& key, const PackageTextVisitor& visit) {
  visit(v.product_name, key + ".product-name");
  visit(v.variant_name, key + ".name");
  visit(v.default_folder, key + ".folder");
  visit(v.folder_key_path, key + ".folder-registry.key");
  visit(v.folder_value_name, key + ".folder-registry.value");
  visit(v.folder_ini_file, key + ".folder-ini.file");
  visit(v.folder_ini_section, key + ".folder-ini.section");
  visit(v.folder_ini_key, key + ".folder-ini.key");
  // The id is a pair of numbers, and both go into the key: (1, 4) gives ".messages.1.4".
  for (auto& [id, text] : v.messages)
    visit(text, key + ".messages." + std::to_string(id.first) + "." + std::to_string(id.second));
  VisitLanguageTexts(v, key, visit);
  if (v.uninstaller) VisitUninstaller(*v.uninstaller, key + ".uninstaller", visit);
  for (FileItem& f : v.files) VisitFile(f, visit);
  VisitLists(v, key, visit);
}

}  // namespace

// The loops hold references into the model's containers while the visitor runs, so a visitor may
// rewrite a text but must not add or remove elements.
void ForEachPackageText(Model& m, const PackageTextVisitor& visit) {
  VisitSetup(m, visit);
  visit(m.version, "product.version");  // the Product record's display version
  for (format::languages::Language& language : m.language_list) {
    visit(language.name, "product.languages." + language.code);
    visit(language.faces, "product.languages." + language.code + ".font");
  }
  for (size_t i = 0; i < m.variants.size(); ++i) VisitVariant(m.variants[i], Indexed("variant", i), visit);
}

}  // namespace ferry::builder
