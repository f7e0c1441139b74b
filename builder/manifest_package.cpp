// [package]: the volume size, the side bitmaps by number and the default method.
#include "builder/manifest.h"
#include "builder/manifest_sections.h"

namespace ferry::builder::manifest {

void ReadPackage(Table& root, Context& c, Model& m, PictureShelf& shelf) {
  auto pkg = root.Sub("package");
  if (!pkg) return;
  if (auto v = pkg->Int("volume-size", 0, 0xFFFFFFFFll)) m.volume_size = uint64_t(*v);
  if (auto v = pkg->Strings("side-bitmaps"))
    for (size_t i = 0; i < v->size(); ++i)
      shelf.Add(c, (*v)[i], m.where.Of("package.side-bitmaps") + "[" + std::to_string(i) + "]",
                false);
  if (auto v = pkg->Str("method")) {
    auto method = ParseMethod(*v);
    if (!method) pkg->Fail("method", "expected zlib, bzip2 or auto");
    m.default_method = method;
  }
  pkg->Done();
}

}  // namespace ferry::builder::manifest
