// The three list layouts: what the builder writes, the installer reads back, and a
// damaged body yields the entries before the damage and nothing else.
#include "format/lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/byte_writer.h"
#include "format/lists_writer.h"
#include "format/registry_view.h"

namespace ferry::format::lists {
namespace {

using Bytes = std::vector<uint8_t>;

// Scrambling a second time with the same base restores the plain bytes. The body is taken by
// value, so the caller's scrambled copy stays as it was.
Bytes Unscrambled(Bytes body, uint8_t base) {
  Scramble(body.data(), body.size(), base);
  return body;
}

TEST(Lists, ScramblingCombinesEachByteWithItsPositionPlusTheBase) {
  // Zero bytes let the combined value show by itself. Position 0 gives 0xF0, position 15 gives
  // 0xFF and position 16 wraps to 0x00; 300 bytes cover more than one full cycle of 256.
  Bytes zeros(300, 0);
  Scramble(zeros.data(), zeros.size(), 0xF0);
  for (size_t i = 0; i < zeros.size(); ++i) ASSERT_EQ(zeros[i], uint8_t(i + 0xF0)) << i;
  // Each list type has its own base, so a body opened with another list's base does not come out
  // plain.
  EXPECT_NE(kIniListBase, kRegValuesBase);
  EXPECT_NE(kRegValuesBase, kFilePatchesBase);
  EXPECT_NE(kIniListBase, kFilePatchesBase);
}

TEST(Lists, RoundTripOfEveryList) {
  // The placeholder in the first value must come back as the literal text. The second entry ends
  // in an empty value, which is still a text of its own and must not be taken for the end of the
  // list.
  std::vector<IniValue> ini = {{kIniOnlyIfEmpty, "app.ini", "Main", "Folder", "#InstallDir#"},
                               {0, "C:\\x.ini", "S", "K", ""}};
  Bytes body = IniListBody(ini);
  // Stored scrambled: the plain count and texts do not show.
  EXPECT_EQ(std::string(body.begin(), body.end()).find("Folder"), std::string::npos);
  Bytes plain = Unscrambled(body, kIniListBase);
  // The reader works on plain bytes only, so unscrambling has to come first. The count is
  // available before the first call to Next.
  ListReader r(plain.data(), plain.size());
  ASSERT_EQ(r.count(), 2);
  IniEntry e;
  for (const IniValue& v : ini) {
    ASSERT_TRUE(r.Next(&e));
    EXPECT_EQ(e.flags, v.flags);
    EXPECT_EQ(e.file, v.file);
    EXPECT_EQ(e.section, v.section);
    EXPECT_EQ(e.key, v.key);
    EXPECT_EQ(e.value, v.value);
  }
  EXPECT_FALSE(r.Next(&e));

  // The root code whole, the 64-bit view's bit included.
  std::vector<RegValue> reg = {{2, kRegNumber | kRegOnlyIfEmpty, "Software\\Q", "Count", "42"},
                               {0, 0, ".q", "", "Q.Document"},
                               {2 | kRootView64, 0, "Software\\Q", "", "x"}};
  // This replaces the bytes that r was given, so r is not used again and a new reader is made.
  plain = Unscrambled(RegValuesBody(reg), kRegValuesBase);
  ListReader rr(plain.data(), plain.size());
  ASSERT_EQ(rr.count(), 3);
  RegEntry g;
  for (const RegValue& v : reg) {
    ASSERT_TRUE(rr.Next(&g));
    EXPECT_EQ(g.root, v.root);
    EXPECT_EQ(g.flags, v.flags);
    EXPECT_EQ(g.key, v.key);
    EXPECT_EQ(g.name, v.name);
    EXPECT_EQ(g.data, v.data);
  }
  EXPECT_FALSE(rr.Next(&g));

  // One patch is placed by searching for its pattern, the other by the explicit offset 16 with an
  // empty pattern.
  std::vector<FilePatch> patches = {{kPatchSearch, "app.cfg", "C:\\Q", {'p', 'a', 't', 'h', '='}},
                                    {16, "#Windows#\\q.dat", "xyz", {}}};
  plain = Unscrambled(FilePatchesBody(patches), kFilePatchesBase);
  // The fixed part: offset, pattern length, 5 unused bytes, then the file name.
  EXPECT_EQ(LoadU32(plain.data() + 2), kPatchSearch);
  // The first entry starts at byte 2, behind the 16-bit count. Its offset takes bytes 2 to 5, its
  // pattern length bytes 6 to 9, and 5 is the length of "path=".
  EXPECT_EQ(LoadU32(plain.data() + 6), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.data() + 2 + kPatchFixedSize)), "app.cfg");
  ListReader pr(plain.data(), plain.size());
  PatchEntry p;
  for (const FilePatch& v : patches) {
    ASSERT_TRUE(pr.Next(&p));
    EXPECT_EQ(p.offset, v.offset);
    EXPECT_EQ(p.file, v.file);
    EXPECT_EQ(p.text, v.text);
    // The pattern is raw bytes with a stored length and no NUL, so it is compared by length and
    // not as a text.
    EXPECT_EQ(Bytes(p.pattern, p.pattern + p.pattern_length), v.pattern);
  }
  EXPECT_FALSE(pr.Next(&p));
  EXPECT_EQ(pr.count(), 2);
}

// Counts entries that a reader returns from a plain body of each list type.
int IniCount(const Bytes& b) {
  ListReader r(b.data(), b.size());
  IniEntry e;
  int n = 0;
  while (r.Next(&e)) ++n;
  return n;
}
// The entry type passed to Next selects the layout to decode. One small function per type gives
// all three the same signature, so the damage table can hold them as function pointers.
int RegCount(const Bytes& b) {
  ListReader r(b.data(), b.size());
  RegEntry e;
  int n = 0;
  while (r.Next(&e)) ++n;
  return n;
}
int PatchCount(const Bytes& b) {
  ListReader r(b.data(), b.size());
  PatchEntry e;
  int n = 0;
  while (r.Next(&e)) ++n;
  return n;
}

// The count is written as given and never compared with the entries, which lets a case announce
// more or fewer than follow.
Bytes Body(uint16_t count, const Bytes& entries) {
  ByteWriter w;
  w.U16(count);
  w.Bytes(entries);
  return w.Take();
}

Bytes IniBytes(const char* value) {
  ByteWriter w;
  w.U8(0);
  for (const char* s : {"f.ini", "S", "K"}) w.CString(s);
  w.CString(value);
  return w.Take();
}

Bytes RegBytes() {
  ByteWriter w;
  w.U32(1);
  w.U8(0);
  for (const char* s : {"Software\\Q", "N", "D"}) w.CString(s);
  return w.Take();
}

// The declared length is separate from the pattern so that the two can disagree. The pattern comes
// last, so cutting the entry's end shortens the pattern first.
Bytes PatchBytes(uint32_t offset, uint32_t declared_length, const Bytes& pattern) {
  ByteWriter w;
  w.U32(offset);
  w.U32(declared_length);
  w.Zeros(5);
  w.CString("f.txt");
  w.CString("T");
  w.Bytes(pattern);
  return w.Take();
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The subtraction is unsigned, so drop must not exceed the size of the body.
Bytes Cut(Bytes b, size_t drop) {
  b.resize(b.size() - drop);
  return b;
}

// A reader stops at the first entry that does not fit, whatever the count says: a count of 5 over
// two entries yields 2. Cutting 5 bytes from reg removes both short texts with their NULs and the
// NUL of the key, so even the first text has no end. The length 0xFFFFFFF0 would pass a check that
// let position plus length wrap in 32 bits.
TEST(Lists, DamagedBodiesYieldTheWholeEntriesBeforeTheDamage) {
  const Bytes ini = IniBytes("v");
  const Bytes reg = RegBytes();
  const Bytes patch = PatchBytes(kPatchSearch, 3, {'a', 'b', 'c'});
  struct Case {
    const char* what;
    int (*count)(const Bytes&);
    Bytes body;
    int expected;
  } cases[] = {
      {"empty record", IniCount, {}, 0},
      {"half a count", RegCount, {1}, 0},
      {"count 0 with entries behind it", IniCount, Body(0, ini), 0},
      {"count past the record", IniCount, Body(5, Cat(ini, ini)), 2},
      {"count past the record", RegCount, Body(3, reg), 1},
      {"count past the record", PatchCount, Body(9, patch), 1},
      {"last text without NUL", IniCount, Body(2, Cat(ini, Cut(ini, 1))), 1},
      {"texts without NUL", RegCount, Body(1, Cut(reg, 5)), 0},
      {"fixed part cut short", RegCount, Body(2, Cat(reg, {1, 0, 0})), 1},
      {"pattern longer than the rest", PatchCount,
       Body(2, Cat(patch, PatchBytes(kPatchSearch, 0xFFFFFFF0u, {'a'}))), 1},
      {"pattern cut by the record's end", PatchCount, Body(1, Cut(patch, 1)), 0},
      {"explicit offset, no pattern", PatchCount, Body(2, Cat(PatchBytes(7, 0, {}), patch)), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.count(c.body), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace ferry::format::lists
