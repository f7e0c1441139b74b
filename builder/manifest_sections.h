// The readers of the manifest's sections, one file each, which ParseManifest
// (manifest.cpp) calls in the manifest's order: [product] (manifest_product.cpp),
// [package] (manifest_package.cpp), [setup] and [title-style] (manifest_setup.cpp),
// [[variant]] with its messages and uninstaller (manifest_variant.cpp), its files,
// folders and trees (manifest_files.cpp), its ini, registry and patches lists
// (manifest_lists.cpp) and associations (manifest_associations.cpp), [layouts]
// (manifest_layouts.cpp), and the pictures: the shelf of side bitmaps and
// [[background]] (manifest_pictures.cpp). Each takes its table through the table
// reader (manifest_table.h) and throws ManifestError.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builder/manifest_table.h"
#include "builder/model.h"
#include "format/lists.h"

namespace ferry::builder::manifest {

// ---- Pictures (manifest_pictures.cpp) -------------------------------------------------

// Pictures named by path, each read once and numbered in SideBitmaps order.
struct PictureShelf {
  Model& m;
  std::map<std::filesystem::path, uint32_t> index;
  // `reuse`: a file read before keeps its number (package.side-bitmaps numbers every
  // entry of its list).
  uint32_t Add(Context& c, const std::string& path, const std::string& where, bool reuse = true);
};

// A picture field: a SideBitmaps number (0 for none) or a BMP or PNG file.
std::optional<uint32_t> PictureRef(Table& t, const std::string& name, PictureShelf& shelf);

// [[background]]: a picture for the background window, one per screen size.
void ReadBackgrounds(Table& root, Context& c, Model& m);

// ---- [product] (manifest_product.cpp) --------------------------------------------------

// The product's names and install scope into `m`; returns the text of its licence file,
// when it names one.
std::optional<std::string> ReadProduct(Table& root, Context& c, Model& m);

// A licence file's text: a UTF-8 byte-order mark dropped, line ends made CR LF, and
// shown as written unless `license-markup` says it uses the markup of message texts.
std::string LicenseText(Table& t, const std::string& name, Context& c);

// ---- [package] (manifest_package.cpp) --------------------------------------------------

void ReadPackage(Table& root, Context& c, Model& m, PictureShelf& shelf);

// ---- [setup] and [title-style] (manifest_setup.cpp) ------------------------------------

void ReadSetup(Table t, Model& m, PictureShelf& shelf);
void ReadTitleStyle(Table t, TitleStyle& s);

// ---- [layouts] (manifest_layouts.cpp) --------------------------------------------------

// The texts a [layouts] control gives its MessageId, for every variant that does not set
// it itself.
using ControlTexts = std::map<std::pair<int, int>, std::string>;

// [layouts.<page>] for each page name, and [layouts.button-bar].
void ReadLayouts(Table t, Model& m, PictureShelf& shelf, ControlTexts& texts);

// ---- [[variant]] (manifest_variant.cpp) ------------------------------------------------

// Variant names so far, then the names of the later Variants; a base names one of them.
using VariantNames = std::vector<std::string>;

std::optional<size_t> VariantIndex(const VariantNames& names, const std::string& name);

// Every [[variant]] into m.variants; returns for each whether it lists its pages.
std::vector<bool> ReadVariants(Table& root, Context& c, Model& m);

// ---- [[variant.files]], [[variant.folders]], [[variant.trees]] (manifest_files.cpp) ----

FileItem ReadFile(Table t, Context& c, const VariantNames& base_names);
FileItem ReadFolder(Table t);
// [[variant.trees]]: every file below a folder, under `target` in the install folder.
void ReadTree(Table t, Context& c, Variant& v, Model& m);

// ---- ini, registry, patches (manifest_lists.cpp) ---------------------------------------

format::lists::IniValue ReadIniValue(Table t);
// Its root code carries the registry view of the Package, or the one its `view` names.
format::lists::RegValue ReadRegValue(Table t, Architecture architecture);
format::lists::FilePatch ReadFilePatch(Table t);

// ---- [[variant.associations]] (manifest_associations.cpp) ------------------------------

// An association of `v`, whose files are read already.
Association ReadAssociation(Table t, const Variant& v);

}  // namespace ferry::builder::manifest
