// [[variant.associations]]: the document types the product opens.
#include "builder/manifest_sections.h"
#include "builder/windows_names.h"
#include "format/file_table.h"
#include "format/uninstaller_data.h"

namespace ferry::builder::manifest {
namespace {

// The program of an association: an installed file of the install folder by its name,
// or a path with variables.
std::string AssociatedProgram(Table& t, const Variant& v) {
  // Only a name that fits a listed file is rewritten, so the variant's files must already be in v
  // when this runs.
  std::string program = ListText(t, "program", true);
  // "Hello.exe" installed in the install folder becomes "#InstallDir#\Hello.exe". The path keeps
  // the spelling of the association, since the folded names serve the comparison alone.
  for (const FileItem& f : v.files) {
    if (FoldedName(f.name) == FoldedName(program) &&
        (f.destination == format::file_table::kDestInstallFolder ||
         f.destination == format::file_table::kDestInstallFolderBase))
      return "#InstallDir#\\" + program;
  }
  // A '#' marks a variable and a ':' a drive, so text holding either is taken as a path and
  // returned unchanged.
  if (program.find('#') == std::string::npos && program.find(':') == std::string::npos)
    t.Fail("program",
           "'" + program +
               "' is neither an installed file of the install folder nor a path with variables");
  return program;
}

}  // namespace

Association ReadAssociation(Table t, const Variant& v) {
  Association a;
  a.extension = ListText(t, "extension", true);
  // One leading dot is forgiven, so ".hello" and "hello" give the same extension; a second dot is
  // left for the next test to reject.
  if (!a.extension.empty() && a.extension[0] == '.') a.extension.erase(0, 1);
  if (a.extension.empty() || a.extension.find_first_of("\\/.: ") != std::string::npos)
    t.Fail("extension", "an extension is one word without dots, slashes or blanks (\"hello\")");
  a.type = ListText(t, "type", true);
  // The emptiness test comes first because type[0] is read last. A backslash would make the type a
  // nested registry key, and a leading dot would make it look like an extension.
  if (a.type.empty() || a.type.find('\\') != std::string::npos || a.type[0] == '.')
    t.Fail("type", "the file type needs a name without backslashes (\"Hello.Document\")");
  if (format::uninstaller_data::IsSharedClassKey(a.type.data(), a.type.size()))
    t.Fail("type",
           "'" + a.type +
               "' is a key Windows shares between all programs; name the product's own type");
  a.description = ListText(t, "description", false);
  a.program = AssociatedProgram(t, v);
  a.arguments = ListText(t, "arguments", false);
  if (auto icon = t.Int("icon-index", 0, 65535)) a.icon_index = int(*icon);
  t.Done();
  return a;
}

}  // namespace ferry::builder::manifest
