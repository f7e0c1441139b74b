/*
 * Sets up the folder of a new product from a manifest template and a short readme. WriteStarter
 * checks the name, then looks for an existing manifest, and only then creates folders and files.
 * StarterManifest puts the name into the template as it is, without escaping, and so depends on
 * the name check having been passed.
 */
#include "builder/starter.h"

#include <fstream>
#include <stdexcept>

#include "builder/product_record.h"
#include "builder/windows_names.h"

namespace ferry::builder {
namespace {

constexpr size_t kMaxProductName = 64;

// The raw string keeps backslashes as typed: the two before the name in `folder` reach the
// manifest as two, and TOML reads them as one inside double quotes. The name lands inside such
// quotes as well, where a single backslash would begin an escape.
const char kManifestHead[] = R"(# The installer of @NAME@, for `ferry build`:
#   ferry build ferry.toml -o setup.exe
# Paths count from this file's folder; "\" and "/" both separate folders. Every key is
# described in Ferry's docs/manifest.md; `ferry build --help` lists the options.

[product]
name = "@NAME@"             # in the wizard's texts and the default folder
version = "1.0"             # shown in Windows' list of programs; updates compare it
# How the installer of a later version finds this one: keep it for every version.
id = "@ID@"
# publisher = "Your Company"
# license = "license.txt"   # a License page the user must accept
# Who the product is installed for: "machine" (every user; the installer asks for
# administrator rights), "user" (the current user alone, in the user's own folders and
# HKCU, with no rights needed) or "ask" (the user chooses before the first page).
# scope = "machine"
# What the product's programs are built for: "x86" (32-bit), "x64" (also on Arm64
# Windows 11, which runs x64 programs), "x64-only" or "arm64". A 64-bit product goes to
# the 64-bit Program Files and registry view, and only a system that runs it installs it.
# architecture = "x86"

[package]
method = "auto"             # zlib, bzip2, lzma or auto (the smallest for each file)

[setup]
# The wizard's look: "modern" (a window with white pages in the system's dialog font) or
# "classic" (a full-screen gradient behind the wizard, in the original wording).
style = "modern"
# flags = ["silent"]        # install without wizard pages

# One variant: what is installed, and where. Up to 16 (a Version page lets the user choose).
[[variant]]
name = "@NAME@"
folder = "#Program Files#\\@NAME@"   # the user may change it on the Directory page
flags = ["folder-changeable", "register-uninstall", "show-view-button"]
# pages = ["welcome", "directory", "confirmation", "installing", "end"]

# Every file below files/, with its subfolders, into the install folder.
[[variant.trees]]
source = "files"

# One file with more to say: the End page's View button opens it.
# [[variant.files]]
# source = 'files\readme.txt'
# flags = ["view"]
# event = 4
# desktop-shortcut = "@NAME@.lnk"   # for a program: a shortcut on the desktop
)";

const char kReadme[] =
    "Put the files of your product in this folder: ferry.toml installs everything in it.\r\n";

std::string Replaced(std::string text, const std::string& name) {
  const std::string marker = "@NAME@";
  // The search goes on behind the inserted name, so a name that contains the marker itself is not
  // expanded again and cannot keep the loop running.
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + name.size()))
    text.replace(at, marker.size(), name);
  return text;
}

// Binary mode keeps the line ends as the texts have them, "\n" in the manifest and "\r\n" in the
// readme. The stream is closed before it is tested because buffered data may reach the disk only
// then, and a failure in the destructor would go unnoticed.
void WriteNewFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write '" + path.string() + "'");
}

}  // namespace

std::string ProductNameProblem(const std::string& name) {
  if (name.empty()) return "the product name is empty";
  if (name.size() > kMaxProductName)
    return "the product name is longer than " + std::to_string(kMaxProductName) + " characters";
  if (name == "." || name == "..") return "'" + name + "' is not a name";
  if (name.find_first_of("\\/#") != std::string::npos)
    return "'" + name + "' holds \\, / or #: the product name is one folder name";
  // front() needs a name that is not empty, which the first check has made sure of.
  if (name.front() == ' ') return "'" + name + "' starts with a blank";
  return WindowsNameProblem(name);
}

std::string StarterManifest(const std::string& name) {
  std::string text = Replaced(kManifestHead, name);
  text.replace(text.find("@ID@"), 4, RandomProductId());
  return text;
}

std::vector<std::filesystem::path> WriteStarter(const std::filesystem::path& folder, const std::string& name) {
  if (std::string problem = ProductNameProblem(name); !problem.empty()) throw std::runtime_error(problem);
  std::filesystem::path manifest = folder / "ferry.toml", readme = folder / "files" / "readme.txt";
  std::error_code ec;
  // Tested before any folder is made, so this refusal leaves the disk as it was.
  if (std::filesystem::exists(manifest, ec))
    throw std::runtime_error("'" + manifest.string() + "' exists already; it is left as it is");
  // Creates `folder` on the way to its files/ subfolder, so one call serves both files. Folders
  // that exist already are no error, which is why `ec` is tested and not the returned bool.
  std::filesystem::create_directories(readme.parent_path(), ec);
  if (ec) throw std::runtime_error("cannot create '" + readme.parent_path().string() + "': " + ec.message());
  WriteNewFile(manifest, StarterManifest(name));
  std::vector<std::filesystem::path> written{manifest};
  // A readme from before is kept and left out of the returned list, which names only what this
  // call wrote.
  if (!std::filesystem::exists(readme, ec)) {
    WriteNewFile(readme, kReadme);
    written.push_back(readme);
  }
  return written;
}

}  // namespace ferry::builder
