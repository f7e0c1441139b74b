// Pictures: the shelf that numbers the side bitmaps, picture fields, and
// [[background]].
#include "builder/manifest.h"
#include "builder/manifest_sections.h"
#include "builder/pictures.h"

namespace ferry::builder::manifest {

namespace fs = std::filesystem;

// Returns the picture's number, counted from 1 because 0 stands for no picture. With reuse off the
// picture is always appended, so a list keeps its positions even when it names a file twice.
uint32_t PictureShelf::Add(Context& c, const std::string& path, const std::string& where,
                           bool reuse) {
  // Normalized, so that "img/../a.bmp" and "a.bmp" are found as one file.
  fs::path p = c.Resolve(path).lexically_normal();
  auto it = index.find(p);
  if (reuse && it != index.end()) return it->second;
  try {
    m.side_bitmaps.push_back(ReadPicture(p, path, where));
  } catch (const PictureError& e) {
    // Turned into a ManifestError so that callers have one type to catch for a faulty manifest.
    throw ManifestError(e.what());
  }
  // The size after the append is the new number. A path already known keeps its first one: for the
  // list a, a, b the shelf holds three pictures, and a later reference to a yields 1.
  return index.try_emplace(p, uint32_t(m.side_bitmaps.size())).first->second;
}

// An absent key gives nullopt, which is not the same as an explicit 0, the choice of no picture.
std::optional<uint32_t> PictureRef(Table& t, const std::string& name, PictureShelf& shelf) {
  const toml::node* n = t.Get(name);
  if (!n) return std::nullopt;
  if (n->is_integer()) return uint32_t(*t.Int(name, 0, 0xFFFF));
  if (n->is_string())
    return shelf.Add(t.context(), n->as_string()->get(), t.context().Where(*n, t.Key(name)));
  t.Fail(name,
         "expected a picture: a BMP or PNG file, or a number in package.side-bitmaps (0: none)");
}

void ReadBackgrounds(Table& root, Context& c, Model& m) {
  for (Table& t : root.Tables("background")) {
    Background b;
    auto file = t.Str("picture");
    if (!file) t.Fail("picture", "a background needs a picture (a BMP or PNG file)");
    try {
      b.picture = ReadPicture(c.Resolve(*file), *file, m.where.Of(t.Key("picture")));
    } catch (const PictureError& e) {
      throw ManifestError(e.what());
    }
    // The picture's own size stands for the screen size unless the manifest gives one.
    b.screen_width = b.picture.width;
    b.screen_height = b.picture.height;
    if (const toml::node* n = t.Get("screen")) {
      const toml::array* a = n->as_array();
      // The size test must come first, since the element reads after it would otherwise go past
      // the end. The bounds are checked before the values are narrowed to 32 bits.
      if (!a || a->size() != 2 || !a->get(0)->is_integer() || !a->get(1)->is_integer() ||
          a->get(0)->as_integer()->get() < 1 || a->get(1)->as_integer()->get() < 1 ||
          a->get(0)->as_integer()->get() > 100000 || a->get(1)->as_integer()->get() > 100000)
        t.Fail("screen", "expected [width, height] of a screen in pixels, such as [1024, 768]");
      b.screen_width = int32_t(a->get(0)->as_integer()->get());
      b.screen_height = int32_t(a->get(1)->as_integer()->get());
    }
    t.Done();
    m.backgrounds.push_back(std::move(b));
  }
}

}  // namespace ferry::builder::manifest
