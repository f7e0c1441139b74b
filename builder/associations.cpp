#include "builder/associations.h"

#include <algorithm>

#include "format/lists_writer.h"

namespace ferry::builder {
namespace {

constexpr uint32_t kClassesRoot = 0;

void AddString(Variant& v, const std::string& key, const std::string& data) {
  format::lists::RegValue value;
  value.root = kClassesRoot;
  value.key = key;
  value.data = data;
  v.registry.push_back(value);
}

}  // namespace

void AddAssociation(const Association& a, Variant& v) {
  AddString(v, "." + a.extension, a.type);
  if (!a.description.empty()) AddString(v, a.type, a.description);
  AddString(v, a.type + "\\DefaultIcon", a.program + "," + std::to_string(a.icon_index));
  std::string arguments = a.arguments.empty() ? "" : a.arguments + " ";
  AddString(v, a.type + "\\shell\\open\\command", "\"" + a.program + "\" " + arguments + "\"%1\"");
  v.removed_keys.emplace_back(kClassesRoot, "." + a.extension);
  v.removed_keys.emplace_back(kClassesRoot, a.type);
}

bool SameFileName(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace ferry::builder
