// The uninstaller's reading of its own file: the program image's end, every record type,
// and what it keeps of a log that is cut short or corrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "format/registry_view.h"
#include "format/uninstall_log.h"
#include "uninstaller/log_reader.h"

using namespace ferry::uninstaller;
namespace ul = ferry::format::uninstall_log;

namespace {

using Bytes = std::vector<uint8_t>;

// Numbers are stored low byte first whatever the host's order, so 0x0407 becomes 07 04. Tests that
// patch single bytes rely on this.
void U16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void U32(Bytes& b, uint32_t v) {
  b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
// A 16-bit length comes before the characters and no terminator follows: "gid" takes five bytes,
// 03 00 and the three letters.
void Text(Bytes& b, const std::string& s) {
  U16(b, uint16_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
// The header is eight bytes: type at 0, flags at 2, body size at 4. The size always matches the
// body here, so tests that need broken framing patch the finished bytes instead.
void Record(Bytes& b, uint16_t type, const Bytes& body, uint16_t flags = 0) {
  U16(b, type);
  U16(b, flags);
  U32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
}

// A PE image of one section whose raw data ends at 0x400.
Bytes Image() {
  // The first 0x200 bytes hold the headers and the next 0x200 the section's data, so records
  // appended to this vector begin at 0x400.
  Bytes b(0x400, 0);
  b[0] = 'M';
  b[1] = 'Z';
  b[0x3C] = 0x80;
  std::memcpy(&b[0x80], "PE\0\0", 4);
  b[0x86] = 1;     // one section
  b[0x94] = 0xE0;  // optional header size
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header: 0x80 + 24 + 0xE0 = 0x178.
  size_t section = 0x80 + 24 + 0xE0;
  // The raw size is a 32-bit field at byte 16 of the section entry and the raw offset one at byte
  // 20. Setting the second byte of each to 2 gives 0x200, and their sum 0x400 is where the image
  // ends.
  b[section + 17] = 0x02;  // raw size 0x200
  b[section + 21] = 0x02;  // raw offset 0x200
  return b;
}

// The count has 16 bits here, while the list records below use 32. Texts beyond the count stay
// empty in the log.
Bytes Texts() {
  Bytes body;
  U16(body, 2);
  Text(body, "Hello Uninstall");
  Text(body, "Remove Hello?");
  return body;
}

// Each entry is folder, name and one flags byte, after a 32-bit count. The length of the first
// folder is therefore at byte 4, which the damage cases below patch.
Bytes Files() {
  Bytes body;
  U32(body, 4);
  for (auto [folder, name, flags] : {std::tuple{".", "hello.exe", 0}, {".\\data", "a.dat", 0},
                                     {"C:\\windows\\system32", "x.dll", 5},
                                     {"C:\\users\\me\\Desktop", "Hello.lnk", 0}}) {
    Text(body, folder);
    Text(body, name);
    body.push_back(uint8_t(flags));
  }
  return body;
}

// A depth byte comes before each folder, so the first folder's length is at byte 5.
Bytes Shortcuts() {
  Bytes body;
  U32(body, 1);
  body.push_back(1);
  Text(body, "C:\\users\\me\\Start Menu\\Programs\\Vendor\\Hello");
  Text(body, "Hello.lnk");
  return body;
}

// Each key is a 32-bit root and a path; the first path's length is at byte 8.
Bytes Keys() {
  Bytes body;
  U32(body, 2);
  U32(body, 1);
  Text(body, "Software\\Hello");
  U32(body, 2);
  Text(body, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello");
  return body;
}

// Each value is a root, a key path and a value name. The first name's length is at byte 24: 4 for
// the count, 4 for the root, 2 for the key's length and 14 for Software\Hello.
Bytes RegistryValues() {
  Bytes body;
  U32(body, 2);
  U32(body, 2);
  Text(body, "Software\\Hello");
  Text(body, "Path");
  U32(body, 0x101);  // HKCU, 64-bit view
  Text(body, "Software\\Hello\\Options");
  Text(body, "");  // the default value
  return body;
}

Bytes Extensions() {
  Bytes body;
  U32(body, 2);
  Text(body, "gid");
  Text(body, "log");
  return body;
}

// The first number is the layout, which a reader must recognise before using the rest; the second
// arrives in the log as options.
Bytes Values() {
  Bytes body;
  U32(body, 1);
  U32(body, 1);
  U32(body, 0);
  return body;
}

// Owns the bytes and the log read from them, so both live equally long and FreeLog runs even when
// an assertion leaves the test early. The file member is declared first because the constructor
// body reads from it after the move.
struct Log {
  Bytes file;
  UninstallLog log;
  explicit Log(Bytes bytes) : file(std::move(bytes)) {
    ReadUninstallLog(file.data(), file.size(), AppendedDataOffset(file.data(), file.size()), &log);
  }
  ~Log() { FreeLog(&log); }
};

// A text that was never read may have a null pointer with length 0, which must not reach the
// std::string constructor.
std::string S(const Counted& c) { return std::string(c.text ? c.text : "", c.length); }

// Every item as one line: what a reading kept, comparable across readings.
std::set<std::string> ItemLines(const UninstallLog& log) {
  // Being a set, it hides order and duplicates; tests that care about either look at the counts or
  // at single entries instead.
  std::set<std::string> out;
  for (uint32_t i = 0; i < log.files.count; ++i)
    out.insert("file " + S(log.files.at[i].folder) + "|" + S(log.files.at[i].name) + "|" +
               std::to_string(log.files.at[i].flags));
  for (uint32_t i = 0; i < log.shortcuts.count; ++i)
    out.insert("link " + std::to_string(log.shortcuts.at[i].depth) + S(log.shortcuts.at[i].folder) +
               "|" + S(log.shortcuts.at[i].name));
  for (uint32_t i = 0; i < log.keys.count; ++i)
    out.insert("key " + std::to_string(log.keys.at[i].root) + S(log.keys.at[i].path));
  for (uint32_t i = 0; i < log.values.count; ++i)
    out.insert("value " + std::to_string(log.values.at[i].root) + S(log.values.at[i].key) + "|" +
               S(log.values.at[i].name));
  for (uint32_t i = 0; i < log.extensions.count; ++i) out.insert("ext " + S(log.extensions.at[i]));
  return out;
}

// The image, the texts record, the log records and the end record, as an installation
// leaves the uninstaller; `record_starts` receives where each record begins.
Bytes FullFile(std::vector<size_t>* record_starts = nullptr) {
  Bytes b = Image();
  auto add = [&](uint16_t type, const Bytes& body) {
    // Noted before Record appends, so the offset is that of the record's header.
    if (record_starts) record_starts->push_back(b.size());
    Record(b, type, body);
  };
  add(ul::kUninstallerTexts, Texts());
  add(ul::kUninstallFileList, Files());
  add(ul::kUninstallShortcutList, Shortcuts());
  add(ul::kExtrasRegistryKeys, Keys());
  add(ul::kExtrasRegistryValues, RegistryValues());
  add(ul::kExtrasExtensions, Extensions());
  add(ul::kExtrasValues, Values());
  // The last entry is the start of the end record. With the seven records above that makes eight
  // entries: index 1 is the file list, index 7 the end record, and cutting at back() removes just
  // the end record.
  if (record_starts) record_starts->push_back(b.size());
  Record(b, 0x7F7F, {}, ul::kLogComplete);
  return b;
}

}  // namespace

TEST(UninstallerImage, AppendedDataStartsAfterTheLastSection) {
  Bytes image = Image();
  EXPECT_EQ(AppendedDataOffset(image.data(), image.size()), 0x400u);
  // Each row changes one byte of a good image. A 0x40 at 0x3D moves the PE header to 0x4080, one
  // at 0x87 announces 0x4001 sections, and 0x10 in the top byte of the raw offset puts the section
  // data at 0x10000200, each far beyond the 0x400 bytes present. The answer 0 means no usable
  // image.
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } broken[] = {{"no MZ", 0, 'X'},
                {"PE header offset past the file", 0x3D, 0x40},
                {"no PE signature", 0x81, 'X'},
                {"section table past the file", 0x87, 0x40},
                {"section data past the file", 0x80 + 24 + 0xE0 + 23, 0x10}};
  for (const Case& c : broken) {
    Bytes b = Image();
    b[c.at] = c.value;
    EXPECT_EQ(AppendedDataOffset(b.data(), b.size()), 0u) << c.what;
  }
  // With 0x3F bytes the file ends inside the 4-byte header offset at 0x3C, which needs 0x40.
  EXPECT_EQ(AppendedDataOffset(image.data(), 0x3F), 0u);
}

TEST(UninstallerLog, ReadsEveryRecordOfACompleteLog) {
  Log l(FullFile());
  EXPECT_FALSE(l.log.damaged);
  EXPECT_EQ(l.log.end, LogEnd::kComplete);
  EXPECT_EQ(S(l.log.texts[0]), "Hello Uninstall");
  EXPECT_EQ(S(l.log.texts[1]), "Remove Hello?");
  EXPECT_EQ(l.log.texts[2].length, 0u);
  // This is the second number of the body from Values(), not the layout number before it, though
  // both are 1.
  EXPECT_EQ(l.log.options, 1u);
  EXPECT_EQ(ItemLines(l.log),
            (std::set<std::string>{"file .|hello.exe|0", "file .\\data|a.dat|0",
                                   "file C:\\windows\\system32|x.dll|5",
                                   "file C:\\users\\me\\Desktop|Hello.lnk|0",
                                   "link 1C:\\users\\me\\Start Menu\\Programs\\Vendor\\Hello|Hello.lnk",
                                   "key 1Software\\Hello",
                                   "key 2Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello",
                                   "value 2Software\\Hello|Path",
                                   "value 257Software\\Hello\\Options|", "ext gid",
                                   "ext log"}));
  EXPECT_EQ(l.log.files.at[0].name.length, 9u);  // log order is kept: removal reverses it
}

// The end record says for whom and for which kind of product the log was written; a log
// of an earlier installer has neither flag.
TEST(UninstallerLog, TheEndRecordGivesScopeAndView) {
  const struct {
    uint16_t flags;
    bool per_user, view64;
  } cases[] = {{ul::kLogComplete, false, false},
               {ul::kLogComplete | ul::kLogPerUser, true, false},
               {ul::kLogComplete | ul::kLogView64, false, true},
               {ul::kLogComplete | ul::kLogPerUser | ul::kLogView64, true, true}};
  for (const auto& c : cases) {
    Bytes file = Image();
    // The end record directly follows the image: a log without items is still complete.
    Record(file, 0x7F7F, {}, c.flags);
    Log l(file);
    EXPECT_EQ(l.log.end, LogEnd::kComplete);
    EXPECT_EQ(l.log.per_user, c.per_user) << c.flags;
    EXPECT_EQ(l.log.view64, c.view64) << c.flags;
  }
}

TEST(UninstallerLog, AnInstallationThatStoppedIsReadForWhatItLists) {
  std::vector<size_t> starts;
  Bytes full = FullFile(&starts);
  // Without the end record, and with the open end record of a log still being written.
  Log missing(Bytes(full.begin(), full.begin() + long(starts.back())));
  EXPECT_FALSE(missing.log.damaged);
  EXPECT_EQ(missing.log.end, LogEnd::kMissing);
  // 4 files, 1 shortcut, 2 keys, 2 registry values and 2 extensions. A missing end is reported
  // through end alone and does not count as damage.
  EXPECT_EQ(ItemLines(missing.log).size(), 11u);
  Bytes open(full.begin(), full.begin() + long(starts.back()));
  // Without kLogComplete in its flags the end record counts as open, even though it is well
  // formed.
  Record(open, 0x7F7F, {}, 0);
  Log opened(open);
  EXPECT_FALSE(opened.log.damaged);
  EXPECT_EQ(opened.log.end, LogEnd::kOpen);
  // Two logs in one file (a product installed twice over one uninstaller) form one run.
  Bytes twice(full.begin(), full.begin() + long(starts.back()));
  Record(twice, ul::kUninstallFileList, Files());
  Record(twice, 0x7F7F, {}, ul::kLogComplete);
  Log both(twice);
  EXPECT_FALSE(both.log.damaged);
  // The second file list is added to the first, 4 + 4, and repeated entries are not merged.
  EXPECT_EQ(both.log.files.count, 8u);
}

TEST(UninstallerLog, ALogCutAnywhereKeepsOnlyTheRecordsBeforeTheCut) {
  std::vector<size_t> starts;
  Bytes full = FullFile(&starts);
  // The temporary Log lives until the end of this statement, which is enough because the lines are
  // copies in strings of their own.
  std::set<std::string> all = ItemLines(Log(full).log);
  // The first cut is at 0x400 and leaves the bare image, which must read as an empty, undamaged
  // log without an end.
  for (size_t cut = starts.front(); cut < full.size(); ++cut) {
    Log l(Bytes(full.begin(), full.begin() + long(cut)));
    // A cut exactly where a record starts leaves only whole records, so nothing in the file shows
    // that more was meant to follow. Any other cut splits a header or a body and must be reported.
    bool at_boundary = std::find(starts.begin(), starts.end(), cut) != starts.end();
    EXPECT_EQ(l.log.damaged, !at_boundary) << "cut at " << cut;
    // What was read is what the whole records before the cut list, and nothing else.
    Log before(Bytes(full.begin(), full.begin() + long(*std::prev(std::upper_bound(
                                                                starts.begin(), starts.end(), cut)))));
    // upper_bound gives the first record start after the cut and prev steps back to the last one
    // at or before it, so the comparison file ends where the split record began. The step back is
    // valid because the cut never lies before the first start.
    EXPECT_EQ(ItemLines(l.log), ItemLines(before.log)) << "cut at " << cut;
    // Checks against the uncut log as well, since two short readings could agree on an item that
    // was never written.
    for (const std::string& item : ItemLines(l.log)) EXPECT_TRUE(all.count(item)) << item;
  }
}

TEST(UninstallerLog, ARecordWhoseItemsDoNotFillItsBodyIsLeftOutWhole) {
  // Each list type, with its count one too high, one too low, and a length that runs on.
  struct Case {
    const char* what;
    uint16_t type;
    Bytes body;
    // Offsets follow the body layouts built above: 0 is the low byte of the count, or of the
    // layout number for values, and the others are the low byte of a text's length.
    size_t at;  // byte of the body to change
    int delta;
  } cases[] = {
      {"files: count + 1", ul::kUninstallFileList, Files(), 0, +1},
      {"files: count - 1", ul::kUninstallFileList, Files(), 0, -1},
      {"files: first folder length + 1", ul::kUninstallFileList, Files(), 4, +1},
      {"shortcuts: count + 1", ul::kUninstallShortcutList, Shortcuts(), 0, +1},
      {"shortcuts: folder length - 1", ul::kUninstallShortcutList, Shortcuts(), 5, -1},
      {"keys: count - 1", ul::kExtrasRegistryKeys, Keys(), 0, -1},
      {"keys: path length + 2", ul::kExtrasRegistryKeys, Keys(), 8, +2},
      {"registry values: count - 1", ul::kExtrasRegistryValues, RegistryValues(), 0, -1},
      {"registry values: name length + 1", ul::kExtrasRegistryValues, RegistryValues(), 24, +1},
      {"extensions: count + 1", ul::kExtrasExtensions, Extensions(), 0, +1},
      {"texts: count + 1", ul::kUninstallerTexts, Texts(), 0, +1},
      {"values: a layout from a later uninstaller", ul::kExtrasValues, Values(), 0, +1},
  };
  for (Case& c : cases) {
    // One changed byte shifts how the rest is read. With the shortcut's folder length one lower,
    // the next length is made of the letter o (0x6F) and the 9 after it, 0x096F or 2415, far more
    // than the body holds. A count one too low instead leaves bytes over, which is damage too.
    c.body[c.at] = uint8_t(c.body[c.at] + c.delta);
    Bytes file = Image();
    Record(file, c.type, c.body);
    Record(file, ul::kUninstallFileList, Files());  // a sound record after it is still read
    Record(file, 0x7F7F, {}, ul::kLogComplete);
    Log l(file);
    // The flag must survive the sound file list and the complete end record that follow.
    EXPECT_TRUE(l.log.damaged) << c.what;
    EXPECT_EQ(l.log.files.count, 4u) << c.what;  // only the sound file list's
    EXPECT_EQ(l.log.keys.count + l.log.values.count + l.log.shortcuts.count +
                  l.log.extensions.count,
              0u)
        << c.what;
    // Texts and options are all or nothing like the lists: the two good texts before an announced
    // third are dropped as well.
    EXPECT_EQ(l.log.texts[0].length + l.log.options, 0u) << c.what;
  }
}

TEST(UninstallerLog, ItemsThatCouldLeadOutsideWhatWasLoggedAreLeftOut) {
  // A kept folder is the dot, a path below it, a drive or a network share with its share name, and
  // has neither a trailing backslash nor a parent step. Names are single components without
  // wildcards, colon or final dot. An empty name stands for the folder itself and goes only with
  // flags 0.
  struct Case {
    const char* folder;
    const char* name;
    uint8_t flags;
    bool kept;
  } cases[] = {
      {".", "a.txt", 0, true},
      {".\\sub\\deeper", "a.txt", 0, true},
      {"D:", "a.txt", 0, true},
      {"\\\\server\\share\\x", "a.txt", 0, true},
      {".\\logs", "", 0, true},  // a folder entry
      {".\\logs", "", 1, false},
      {".", "..", 0, false},
      {".\\..", "a.txt", 0, false},
      {".\\sub\\..\\..", "a.txt", 0, false},
      {"..", "a.txt", 0, false},
      {".\\", "a.txt", 0, false},
      {".\\sub\\", "a.txt", 0, false},
      {"", "a.txt", 0, false},
      {".", "sub\\a.txt", 0, false},
      {".", "C:a.txt", 0, false},
      {".", "*.*", 0, false},
      {".", "a.txt.", 0, false},
      {"C:\\windows\\", "a.txt", 0, false},
      {"\\windows", "a.txt", 0, false},
      {"\\\\server", "a.txt", 0, false},
      {"windows", "a.txt", 0, false},
      {".", "a.txt", 0x10, false},  // a flag no installer writes
  };
  for (const Case& c : cases) {
    Bytes body;
    U32(body, 1);
    Text(body, c.folder);
    Text(body, c.name);
    body.push_back(c.flags);
    Bytes file = Image();
    // No end record is written, and that alone does not set damaged, so the flag checked below
    // depends only on the item.
    Record(file, ul::kUninstallFileList, body);
    Log l(file);
    EXPECT_EQ(l.log.files.count, c.kept ? 1u : 0u) << c.folder << " | " << c.name;
    EXPECT_EQ(l.log.damaged, !c.kept) << c.folder << " | " << c.name;
  }
}

TEST(UninstallerLog, KeysAndExtensionsPassTheirChecks) {
  // Roots 1 to 3 need at least two levels, so that a key like Software itself can never be listed
  // for removal; root 0 also takes a first-level key unless it is a shared one. The view bit 0x100
  // is removed before the root is judged: 0x102 counts as 2, while 0x104 becomes 4 and 0x200 stays
  // as it is, both out of range.
  struct KeyCase {
    uint32_t root;
    const char* path;
    bool kept;
  } keys[] = {{1, "Software\\Vendor", true},   {3, "S-1-5-18\\Software\\V", true},
              {4, "Software\\Vendor", false},  {1, "Software", false},
              {1, "Software\\", false},        {1, "\\Software\\Vendor", false},
              {1, "Software\\\\Vendor", false}, {2, "", false},
              // File associations: first-level keys of HKEY_CLASSES_ROOT, but not the
              // ones every program shares.
              {0, ".quill", true},              {0, "Quill.Document", true},
              {0, "CLSID", false},              {0, "clsid", false},
              {0, "*", false},                  {0, "CLSID\\{0000}", true},
              {2, ".quill", false},
              // The 64-bit view: the same roots, the same checks.
              {0x102, "Software\\Vendor", true},  {0x100, ".quill", true},
              {0x100, "CLSID", false},           {0x104, "Software\\Vendor", false},
              {0x200, "Software\\Vendor", false}};
  for (const KeyCase& c : keys) {
    Bytes body;
    U32(body, 1);
    U32(body, c.root);
    Text(body, c.path);
    Bytes file = Image();
    Record(file, ul::kExtrasRegistryKeys, body);
    Log l(file);
    EXPECT_EQ(l.log.keys.count, c.kept ? 1u : 0u) << c.path;
  }
  // A registry value names its key as 4663 does (any level: it removes no key) and any
  // value name but one with control characters.
  struct ValueCase {
    // A single level such as Software is enough here, and an empty name means the default value.
    // The key still may not be empty or end in a backslash.
    uint32_t root;
    const char* key;
    std::string name;
    bool kept;
  } values[] = {{2, "Software\\Vendor", "Path", true},  {0x101, "Software", "", true},
                {4, "Software\\Vendor", "Path", false}, {1, "", "Path", false},
                {1, "Software\\", "Path", false},       {1, "Software", std::string("a\nb"), false}};
  for (const ValueCase& c : values) {
    Bytes body;
    U32(body, 1);
    U32(body, c.root);
    Text(body, c.key);
    Text(body, c.name);
    Bytes file = Image();
    Record(file, ul::kExtrasRegistryValues, body);
    Log l(file);
    EXPECT_EQ(l.log.values.count, c.kept ? 1u : 0u) << c.key << " | " << c.name;
    EXPECT_EQ(l.log.damaged, !c.kept) << c.key << " | " << c.name;
  }
  // Extensions are given without their dot; letters, digits, underscore and hyphen pass, while an
  // empty one, a wildcard, a dot or a backslash does not.
  for (auto [extension, kept] : {std::pair{"gid", true}, {"a_b-1", true}, {"", false},
                                 {"*", false}, {"a.b", false}, {"a\\b", false}}) {
    Bytes body;
    U32(body, 1);
    Text(body, extension);
    Bytes file = Image();
    Record(file, ul::kExtrasExtensions, body);
    Log l(file);
    EXPECT_EQ(l.log.extensions.count, kept ? 1u : 0u) << extension;
  }
}

TEST(UninstallerLog, FramingDamageStopsTheReading) {
  std::vector<size_t> starts;
  Bytes full = FullFile(&starts);
  // These rows break headers, not bodies. Byte 7 is the top byte of the size, so 0x7F there claims
  // about 2 GB, and a 1 at byte 4 gives the end record a body it must not have.
  struct Case {
    const char* what;
    size_t record;  // index in starts
    size_t at;      // byte of the header
    uint8_t value;
  } cases[] = {{"unknown type in the file list's header", 1, 0, 0x99},
               {"file list size past the file", 1, 7, 0x7F},
               {"end record with a size", 7, 4, 1}};
  for (const Case& c : cases) {
    Bytes b = full;
    b[starts[c.record] + c.at] = c.value;
    Log l(b);
    EXPECT_TRUE(l.log.damaged) << c.what;
    // Once a header cannot be relied on, the next record's start is unknown, so the keys are lost
    // with the file list. In the row for record 7 the lists come earlier, and only the damage is
    // checked.
    if (c.record == 1) {
      EXPECT_EQ(l.log.files.count, 0u) << c.what;
      EXPECT_EQ(l.log.keys.count, 0u) << c.what;  // nothing after it is read
    }
  }
  Bytes trailing = full;
  // A single byte after the end record is enough to count as damage.
  trailing.push_back(0);
  EXPECT_TRUE(Log(trailing).log.damaged);
  // Without the image there is no MZ at the start, so AppendedDataOffset returns 0 and the reader
  // must report damage instead of taking offset 0 as the first record.
  Bytes no_image(full.begin() + 0x400, full.end());
  Log without(no_image);
  EXPECT_TRUE(without.log.damaged);
  EXPECT_EQ(without.log.files.count, 0u);
}

TEST(UninstallerLog, EveryCorruptedByteLeavesAReadableAnswer) {
  // Any one byte of the log set to each of a few values: never a crash (ASan watches),
  // and whatever is kept passed the checks of a logged item.
  std::vector<size_t> starts;
  Bytes full = FullFile(&starts);
  // Starts at the first record header and runs through the end record, leaving the image intact so
  // that the records are still found.
  for (size_t at = starts.front(); at < full.size(); ++at) {
    for (uint8_t value : {0x00, 0x01, 0x5C, 0x7F, 0xFF}) {
      // A new copy for each value keeps the damage to one byte at a time.
      Bytes b = full;
      b[at] = value;
      Log l(b);
      for (uint32_t i = 0; i < l.log.files.count; ++i) {
        const LoggedFile& f = l.log.files.at[i];
        // The same checks the reader applies are run again on what it kept, so an altered path may
        // survive only if it is still well formed. ASSERT ends the test at the first failure
        // instead of repeating it for thousands of readings.
        ASSERT_TRUE(IsLoggedFolder(f.folder.text, f.folder.length));
        ASSERT_TRUE(IsPlainName(f.name.text, f.name.length));
      }
      for (uint32_t i = 0; i < l.log.keys.count; ++i)  // a root key of either view
        ASSERT_LT(l.log.keys.at[i].root & ~ferry::format::kRootView64, 4u);
    }
  }
}

namespace {

// Like the body from Texts(), but with the LANGID in front, which moves the count to byte 2.
Bytes LanguageTextsBody(uint16_t language, const std::string& title) {
  Bytes body;
  U16(body, language);
  U16(body, 2);
  Text(body, title);
  Text(body, title + "?");
  return body;
}

Bytes InstalledLanguage(uint16_t language) {
  Bytes body;
  U16(body, language);
  return body;
}

}  // namespace

TEST(UninstallerLog, TheTextsFollowTheInstalledLanguage) {
  // Expected outcome of each row: the texts whose LANGID equals the last installed language
  // replace those of the main record. If that language has no texts of its own, as 0x0409 here, or
  // they were dropped as damaged, the main ones stay.
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, Bytes>> records;  // after 4660, before the end
    std::string title;
    bool damaged;
  };
  const Bytes de = LanguageTextsBody(0x0407, "Hallo deinstallieren");
  const Bytes ja = LanguageTextsBody(0x0411, "Hello JA");
  Bytes de_cut = de;
  // Raises the low byte of the count from 2 to 3. The two texts present are intact, yet the record
  // is dropped whole and the main title stays.
  de_cut[2] = 3;  // announces a third text it does not hold
  const Case cases[] = {
      {"German installed", {{ul::kLanguageTexts, de}, {ul::kLanguageTexts, ja}, {ul::kInstalledLanguage, InstalledLanguage(0x0407)}},
       "Hallo deinstallieren", false},
      {"Japanese installed", {{ul::kLanguageTexts, de}, {ul::kLanguageTexts, ja}, {ul::kInstalledLanguage, InstalledLanguage(0x0411)}},
       "Hello JA", false},
      {"the first language installed", {{ul::kLanguageTexts, de}, {ul::kInstalledLanguage, InstalledLanguage(0x0409)}},
       "Hello Uninstall", false},
      {"no language logged", {{ul::kLanguageTexts, de}}, "Hello Uninstall", false},
      {"a later log's language wins", {{ul::kLanguageTexts, de}, {ul::kLanguageTexts, ja}, {ul::kInstalledLanguage, InstalledLanguage(0x0407)}, {ul::kInstalledLanguage, InstalledLanguage(0x0411)}},
       "Hello JA", false},
      {"damaged texts are never shown", {{ul::kLanguageTexts, de_cut}, {ul::kInstalledLanguage, InstalledLanguage(0x0407)}},
       "Hello Uninstall", true},
      {"texts without their LANGID", {{ul::kLanguageTexts, Bytes{7}}, {ul::kInstalledLanguage, InstalledLanguage(0x0407)}},
       "Hello Uninstall", true},
      {"a language record of 3 bytes", {{ul::kLanguageTexts, de}, {ul::kInstalledLanguage, Bytes{7, 4, 0}}},
       "Hello Uninstall", true},
  };
  // In the 3-byte row the first two bytes do spell 0x0407, but the wrong size voids the record, so
  // German is not chosen although its texts are sound.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = Image();
    Record(file, ul::kUninstallerTexts, Texts());
    for (const auto& [type, body] : c.records) Record(file, type, body);
    Record(file, ul::kUninstallFileList, Files());
    Record(file, 0x7F7F, {}, ul::kLogComplete);
    Log l(file);
    EXPECT_EQ(S(l.log.texts[0]), c.title);
    EXPECT_EQ(l.log.damaged, c.damaged);
    EXPECT_EQ(l.log.files.count, 4u);  // the log goes on after every one of them
  }
}
