// The system changes after copying, each a list of tables: [[variant.ini]] (IniList),
// [[variant.registry]] (RegValues) and [[variant.patches]] (FilePatches).
#include "builder/manifest_sections.h"
#include "format/lists.h"

namespace ferry::builder::manifest {
namespace {

// Returns the caller's own flag or 0, ready to be ORed in, because the INI and registry lists use
// different flags for the same key.
uint8_t KeepExisting(Table& t, uint8_t flag) {
  return t.Bool("keep-existing").value_or(false) ? flag : 0;
}

// One sign is allowed, and at least one digit must follow: "-12" and "+7" pass, while "", "-" and
// "0x10" fail.
bool IsDecimal(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  return i < s.size() && s.find_first_not_of("0123456789", i) == std::string::npos;
}

}  // namespace

// File, section and key must hold text, but the value has no such test here, so a key can be
// written with an empty value.
format::lists::IniValue ReadIniValue(Table t) {
  format::lists::IniValue v;
  v.file = ListText(t, "file", true);
  v.section = ListText(t, "section", true);
  v.key = ListText(t, "key", true);
  v.value = ListText(t, "value", true);
  if (v.file.empty()) t.Fail("file", "the INI file must not be empty");
  if (v.section.empty()) t.Fail("section", "the section must not be empty");
  if (v.key.empty()) t.Fail("key", "the key must not be empty");
  v.flags = KeepExisting(t, format::lists::kIniOnlyIfEmpty);
  t.Done();
  return v;
}

// The root's code may depend on the registry view, so the architecture must be final before this
// is called.
format::lists::RegValue ReadRegValue(Table t, Architecture architecture) {
  format::lists::RegValue v;
  v.root = RootCodeWithView(t, 1, architecture);
  v.key = ListText(t, "key", true);
  if (v.key.empty()) t.Fail("key", "the key path must not be empty");
  v.name = ListText(t, "name", false);
  // These keys get a message of their own, which tells the author what a value can be instead of
  // only that the key is wrong.
  for (const char* other : {"expand-string", "multi-string", "binary", "qword", "type"})
    if (t.Get(other)) t.Fail(other, "a registry value is either string = \"...\" or dword = N");
  const toml::node* string = t.Get("string");
  const toml::node* dword = t.Get("dword");
  // The two negations are equal when both keys are present or both are missing, and each case is
  // an error.
  if (!string == !dword) t.Fail("string", "a registry value needs exactly one of string and dword");
  if (string) {
    v.data = ListText(t, "string", true);
  } else if (dword->is_integer()) {
    // The range spans signed and unsigned 32-bit numbers, so -1 and 4294967295 are both accepted.
    // The number is kept as decimal text, as in the branch below.
    v.data = std::to_string(*t.Int("dword", -2147483648LL, 4294967295LL));
    // Data is text for either type; this flag alone marks it as a number.
    v.flags |= format::lists::kRegNumber;
  } else {
    v.data = ListText(t, "dword", true);
    // A text is expanded at install time; without variables it must be a number already.
    if (v.data.find('#') == std::string::npos && !IsDecimal(v.data))
      t.Fail("dword", "expected a number, or a text with variables that expands to one");
    v.flags |= format::lists::kRegNumber;
  }
  v.flags |= KeepExisting(t, format::lists::kRegOnlyIfEmpty);
  t.Done();
  return v;
}

format::lists::FilePatch ReadFilePatch(Table t) {
  format::lists::FilePatch p;
  p.file = ListText(t, "file", true);
  if (p.file.empty()) t.Fail("file", "the patched file must not be empty");
  p.text = ListText(t, "text", true);
  if (p.text.empty()) t.Fail("text", "a patch needs a text to write");
  // The upper limit keeps the later cast to 32 bits exact.
  auto offset = t.Int("offset", 0, 0xFFFFFFFELL);
  auto after = t.Str("after");
  // Equal answers mean both or neither were given.
  if (offset.has_value() == after.has_value())
    t.Fail("offset",
           "a patch needs exactly one of offset (a byte position) and after (a text to find)");
  if (offset) {
    p.offset = uint32_t(*offset);
  } else {
    if (after->empty()) t.Fail("after", "the text to find must not be empty");
    // The length counts bytes of UTF-8, not letters: an "é" takes two.
    if (after->size() > format::lists::kMaxPatternLength)
      t.Fail("after", "the text to find is longer than " +
                          std::to_string(format::lists::kMaxPatternLength) + " bytes");
    // The offset field does double duty: this mark in place of a position says that the pattern
    // has to be searched for.
    p.offset = format::lists::kPatchSearch;
    p.pattern.assign(after->begin(), after->end());
  }
  t.Done();
  return p;
}

}  // namespace ferry::builder::manifest
