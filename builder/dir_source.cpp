#include "builder/dir_source.h"

#include <algorithm>
#include <stdexcept>

#include "builder/style.h"
#include "format/file_table.h"
#include "format/setup_header.h"

namespace ferry::builder {

namespace fs = std::filesystem;

std::vector<fs::path> ListFiles(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw std::runtime_error("no such folder '" + dir.string() + "'");
  std::vector<fs::path> files;
  // Links to folders are refused, not followed: a link to a folder above it would list
  // the same files again and again (two such links: 2^depth paths).
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it.depth() > 64) throw std::runtime_error("folders nested too deep below '" + dir.string() + "'");
    if (it->is_symlink(ec) && it->is_directory(ec))
      throw std::runtime_error("'" + it->path().string() + "' is a link to a folder; links to folders are not " +
                               "followed: copy the folder there, or name it in the manifest as a tree of its own");
    // Lexical: resolving each path on disk (fs::relative) costs a readlink per level of
    // every file, and a folder reached through a link must keep the name it is listed by.
    if (it->is_regular_file(ec)) files.push_back(it->path().lexically_relative(dir));
  }
  if (ec) throw std::runtime_error("cannot list '" + dir.string() + "': " + ec.message());
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });
  return files;
}

std::string WindowsName(const fs::path& relative) {
  std::string name = relative.generic_string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

Model ModelFromDirectory(const fs::path& dir, const std::string& name, bool silent, Scope scope) {
  Model m;
  m.product = name;
  m.title = name;
  m.scope = scope;
  ApplyStyle(Style::kModern, m.setup);
  if (silent) m.setup.flags |= format::setup_header::kSilent;
  Variant v;
  v.product_name = name;
  v.default_folder = DefaultInstallFolder(scope, name);
  size_t i = 0;
  for (const fs::path& rel : ListFiles(dir)) {
    FileItem f;
    f.source = dir / rel;
    f.name = WindowsName(rel);
    f.flags = format::file_table::kSystemMask | format::file_table::kHasFileTimes;
    f.key = "variant[0].files[" + std::to_string(i++) + "]";
    m.where.at[f.key + ".name"] = "--dir file '" + rel.string() + "'";
    m.where.at[f.key + ".source"] = "--dir file '" + rel.string() + "'";
    v.files.push_back(std::move(f));
  }
  m.where.at["variant[0].product-name"] = "--name";
  m.where.at["variant[0].folder"] = "--name";
  m.variants.push_back(std::move(v));
  return m;
}

}  // namespace ferry::builder
