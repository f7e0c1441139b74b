/*
 * Turns one association into string values under the classes root, appended to the variant's
 * registry list. The view bits are ORed into the root of both the values and the removed keys, so
 * uninstalling looks in the view that was written.
 */
#include "builder/associations.h"

#include "format/lists_writer.h"
#include "format/registry_view.h"

namespace ferry::builder {
namespace {

void AddString(Variant& v, uint32_t view, const std::string& key, const std::string& data) {
  format::lists::RegValue value;
  value.root = format::kRootClasses | view;
  value.key = key;
  value.data = data;
  v.registry.push_back(value);
}

}  // namespace

void AddAssociation(const Association& a, uint32_t view, Variant& v) {
  AddString(v, view, "." + a.extension, a.type);
  if (!a.description.empty()) AddString(v, view, a.type, a.description);
  AddString(v, view, a.type + "\\DefaultIcon", a.program + "," + std::to_string(a.icon_index));
  // The trailing space belongs to the arguments, so arguments of -o give "program" -o "%1" and
  // empty ones leave a single space.
  std::string arguments = a.arguments.empty() ? "" : a.arguments + " ";
  AddString(v, view, a.type + "\\shell\\open\\command",
            "\"" + a.program + "\" " + arguments + "\"%1\"");
  v.removed_keys.emplace_back(format::kRootClasses | view, "." + a.extension);
  v.removed_keys.emplace_back(format::kRootClasses | view, a.type);
}

}  // namespace ferry::builder
