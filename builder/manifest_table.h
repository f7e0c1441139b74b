// The manifest's table reader: walks a TOML table key by key, checks each value's type
// and range, notes where every key was found (for the model checks' messages) and fails
// with "file:line: key: why". Every key a table holds must be asked for: a misspelt key
// is an error, not a default. The value readers below turn the manifest's kinds of
// values (flag names, colours, registry roots, page names, list texts, times) into
// the model's.
#pragma once
#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "builder/model.h"
#include "builder/names.h"

namespace ferry::builder::manifest {

// The manifest being read: its name in messages, the folder its relative paths count
// from, and the model's record of where each key was found.
class Context {
 public:
  Context(std::string file, std::filesystem::path base, Locations* where)
      : file_(std::move(file)), base_(std::move(base)), where_(where) {}

  const std::string& file() const { return file_; }
  // "file:line: key" for `node`, found at `key`.
  std::string Where(const toml::node& node, const std::string& key) const;
  // Throws ManifestError "file:line: key: why".
  [[noreturn]] void Fail(const toml::node& node, const std::string& key,
                         const std::string& why) const;
  // Records where `key` was found.
  void Note(const toml::node& node, const std::string& key);
  // A path of the manifest, relative to its folder unless absolute.
  std::filesystem::path Resolve(const std::string& path) const;

 private:
  std::string file_;
  std::filesystem::path base_;
  Locations* where_;
};

// A table of the manifest: hands out its keys and refuses the ones nobody asked for.
// Asking for a key notes where it was found. The typed readers return nothing for an
// absent key and fail at a value of the wrong type.
class Table {
 public:
  Table(Context& c, const toml::table& t, std::string path)
      : c_(c), t_(t), path_(std::move(path)) {}

  // The key's full name: "variant[0].files[2].source".
  std::string Key(const std::string& name) const {
    return path_.empty() ? name : path_ + "." + name;
  }
  const toml::node* Get(const std::string& name);
  std::optional<std::string> Str(const std::string& name);
  // An integer from `lo` to `hi`.
  std::optional<int64_t> Int(const std::string& name, int64_t lo, int64_t hi);
  std::optional<bool> Bool(const std::string& name);
  std::optional<std::vector<std::string>> Strings(const std::string& name);
  std::optional<Table> Sub(const std::string& name);
  // [[name]]: each table of the array (none when the key is absent).
  std::vector<Table> Tables(const std::string& name);
  // Every key must have been asked for: a misspelt key is an error, not a default.
  void Done() const;
  // Fails at `name` (or at the table when the key is absent).
  [[noreturn]] void Fail(const std::string& name, const std::string& why) const;
  std::vector<std::string> KeysOf() const;
  Context& context() { return c_; }
  const std::string& path() const { return path_; }

 private:
  Context& c_;
  const toml::table& t_;
  std::string path_;
  std::set<std::string> used_;
};

// A list of `names` ORed together; `def` when the key is absent.
uint32_t Bits(Table& t, const std::string& name, std::span<const Named> names, uint32_t def);

// A number, or a list of names and numbers ORed together. The key must be present.
uint32_t NamedBits(Table& t, const std::string& name, std::span<const Named> names);

// A COLORREF: "#RRGGBB", "system" (0xFFFFFFFF) or a number.
std::optional<uint32_t> Color(Table& t, const std::string& name);

// A registry root's code (HKCR 0, HKCU 1, HKLM 2, HKU 3); `def` when the key is absent.
uint32_t RootCode(Table& t, const std::string& name, uint32_t def);

// An entry's `root` (`def` when absent) with its registry view: the Package's
// (RegistryView) unless its `view` says "32" (the 32-bit view) or "64" (the 64-bit
// view, which only a 64-bit Package has).
uint32_t RootCodeWithView(Table& t, uint32_t def, Architecture architecture);

// A list of page names as page kinds. The key must be present.
std::vector<uint8_t> Pages(Table& t, const std::string& name);

// A text of a list entry: present when `required`, and without NUL characters.
std::string ListText(Table& t, const std::string& name, bool required);

// A TOML date and time as a FILETIME (UTC). The key must be present.
uint64_t FileTime(Table& t, const std::string& name);

// [[name]]: each table read by `read`, at most 65535 of them.
template <class T, class Read>
std::vector<T> ReadList(Table& t, const std::string& name, Read read) {
  std::vector<T> out;
  for (Table& e : t.Tables(name)) out.push_back(read(e));
  if (out.size() > 0xFFFF) t.Fail(name, "at most 65535 entries");
  return out;
}

}  // namespace ferry::builder::manifest
